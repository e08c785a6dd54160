"""A private desktop for the tests that drive the program through real clients.

Each test starts its own X server (Xvfb), its own D-Bus session bus and accessibility bus, and
whatever it needs on them (an input method, a screen reader), with configuration directories of
its own, so that no user setting and no other test's server is found. The program is started as a
user starts it, with no command line and no test hooks; keys reach it as X key events (XTEST), and
what it shows is read from outside, over AT-SPI as assistive technology reads it.

Needs Debian's /usr/bin/python3 with python3-pyatspi and python3-xlib, and Xvfb and dbus-daemon.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# How long to wait for anything before calling it a failure: a guard against a hang, not a
# measure of speed.
PATIENCE_SECONDS = 30
# Between two keys, as a person types and as the input methods' notes measured them.
KEY_DELAY_SECONDS = 0.12
# The status a sanitizer build's leak report ends the program with (Desktop sets it).
LEAK_STATUS = 23
# The project's sources: a frame of a leak's stack in one of them is the program's own.
SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class Failure(Exception):
    """What went wrong, in words for the log."""


def fail(message):
    raise Failure(message)


def note(message):
    print(f"{os.path.basename(sys.argv[0])}: {message}", flush=True)


def wait_for(what, probe, patience=PATIENCE_SECONDS, process=None):
    """probe()'s first true result; a Failure naming `what` when none comes in time."""
    deadline = time.monotonic() + patience
    while True:
        result = probe()
        if result:
            return result
        if process is not None and process.poll() is not None:
            fail(f"{process.args[0]} exited with status {process.returncode} before {what}")
        if time.monotonic() > deadline:
            fail(f"no {what} within {patience} s")
        time.sleep(0.1)


def settle(seconds=1.0):
    """Lets the program, the bus and the clients finish what a key started."""
    time.sleep(seconds)


class Desktop:
    """An X server, a session bus and private XDG directories, ended with the object."""

    def __init__(self, name, screen="1280x1024", server_options=()):
        self.screen = screen
        self.server_options = list(server_options)
        self.root = tempfile.mkdtemp(prefix=f"verdanth-{name}-")
        self.processes = []
        home = os.path.join(self.root, "home")
        runtime = os.path.join(self.root, "runtime")
        for folder in (home, runtime):
            os.makedirs(folder, mode=0o700)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "LANG": "C.UTF-8",
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "GSETTINGS_BACKEND": "memory",
        }
        # A sanitizer build's options (its suppressions among them) reach the program as they
        # reach every other test's programs; without them a finding would be judged by defaults.
        self.env.update({key: value for key, value in os.environ.items()
                         if key in ("ASAN_OPTIONS", "UBSAN_OPTIONS")})
        if "LSAN_OPTIONS" in os.environ:
            # A leak report ends the program with a status of its own, told apart from any
            # other finding's, so that whose leak it is can be judged (program_leaks).
            self.env["LSAN_OPTIONS"] = f"{os.environ['LSAN_OPTIONS']}:exitcode={LEAK_STATUS}"
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            os.makedirs(self.env[key], exist_ok=True)
        self._start_x()
        self._start_bus()

    def _start_x(self):
        read, write = os.pipe()
        log = open(os.path.join(self.root, "xvfb.log"), "wb")
        self.start(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{self.screen}x24", "-nolisten", "tcp",
                    "-noreset", *self.server_options], pass_fds=(write,), stdout=log, stderr=subprocess.STDOUT)
        os.close(write)
        number = b""
        deadline = time.monotonic() + PATIENCE_SECONDS
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline:
                fail("Xvfb named no display")
            chunk = os.read(read, 16)
            if not chunk:
                fail(f"Xvfb did not start: {open(log.name, 'rb').read().decode(errors='replace')}")
            number += chunk
        os.close(read)
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def _start_bus(self):
        address = "unix:path=" + os.path.join(self.root, "bus")
        log = open(os.path.join(self.root, "dbus.log"), "wb")
        self.start(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address],
                   stdout=log, stderr=subprocess.STDOUT)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        wait_for("session bus", lambda: os.path.exists(os.path.join(self.root, "bus")))

    def window_manager(self):
        """Openbox, so that windows take the focus and give it back as on a desktop."""
        from Xlib import display as xdisplay

        log = open(os.path.join(self.root, "openbox.log"), "wb")
        manager = self.start(["openbox", "--sm-disable"], stdout=log, stderr=subprocess.STDOUT)
        screen = xdisplay.Display(self.env["DISPLAY"])
        check = screen.intern_atom("_NET_SUPPORTING_WM_CHECK")
        wait_for("a window manager", lambda: screen.screen().root.get_full_property(check, 0), process=manager)
        screen.close()

    def start(self, command, **options):
        """A process in this desktop's environment, ended with the desktop."""
        options.setdefault("env", self.env)
        options.setdefault("stdin", subprocess.DEVNULL)
        process = subprocess.Popen(command, start_new_session=True, **options)
        self.processes.append(process)
        return process

    def run(self, command, **options):
        """A command run to its end in this desktop's environment; its output, or a Failure."""
        result = subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=PATIENCE_SECONDS, **options)
        if result.returncode != 0:
            fail(f"{' '.join(command)} exited with status {result.returncode}: "
                 f"{(result.stdout + result.stderr).decode(errors='replace').strip()}")
        return result.stdout.decode(errors="replace")

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for process in reversed(self.processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        shutil.rmtree(self.root, ignore_errors=True)


def inside(desktop, script, *arguments):
    """Runs `script` with `arguments` in the desktop's environment and returns its exit status.

    pyatspi finds the accessibility bus through the session bus it was imported under, so what
    reads the window runs as a process of the desktop's own."""
    return subprocess.call([sys.executable, script, *arguments], env=dict(desktop.env, PYTHONUNBUFFERED="1"))


# What follows runs inside the desktop: it imports pyatspi and Xlib, which find the desktop's
# bus and display in the environment.

def keys():
    """The X display, and a function that types key names (Xlib's keysym names) one by one."""
    from Xlib import X, XK
    from Xlib import display as xdisplay
    from Xlib.ext import xtest

    screen = xdisplay.Display()
    if not screen.has_extension("XTEST"):
        fail("the X server has no XTEST")

    def press(*names, delay=KEY_DELAY_SECONDS):
        for name in names:
            parts = name.split("+")
            codes = []
            for part in parts:
                keysym = XK.string_to_keysym(part)
                code = screen.keysym_to_keycode(keysym) if keysym else 0
                if not code:
                    fail(f"no key for {part!r} on this display")
                codes.append(code)
            for code in codes:
                xtest.fake_input(screen, X.KeyPress, code)
            for code in reversed(codes):
                xtest.fake_input(screen, X.KeyRelease, code)
            screen.sync()
            time.sleep(delay)

    def click(x, y):
        xtest.fake_input(screen, X.MotionNotify, x=x, y=y)
        xtest.fake_input(screen, X.ButtonPress, 1)
        xtest.fake_input(screen, X.ButtonRelease, 1)
        screen.sync()
        time.sleep(KEY_DELAY_SECONDS)

    press.click = click
    press.screen = screen
    return press


def type_text(press, text):
    """Types ASCII letters and digits as the keys a person presses."""
    press(*["space" if character == " " else character for character in text])


class Program:
    """The program started as a user starts it, on the desktop this process runs in."""

    CAPTION = "Verdanth大全2013"

    def __init__(self, path, extra_env=None):
        import pyatspi

        self.pyatspi = pyatspi
        # The accessibility bus up before the program starts, so that Qt finds it at start-up, and
        # switched on as a desktop switches it on for assistive technology.
        pyatspi.Registry.getDesktop(0)
        enable_accessibility()
        self.runtime = tempfile.mkdtemp(prefix="verdanth-runtime-")
        environment = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, QT_QPA_PLATFORM="xcb")
        environment.pop("QT_LOGGING_RULES", None)
        environment.update(extra_env or {})
        self.output = tempfile.TemporaryFile()
        self.process = subprocess.Popen([path], env=environment, stdout=self.output, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL)
        self.frame = wait_for("window with a count in its status line", self._started, process=self.process)
        self.notices = []
        pyatspi.Registry.registerEventListener(self._on_showing, "object:state-changed:showing")

    def _app(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            try:
                if app is not None and app.get_process_id() == self.process.pid:
                    return app
            except Exception:
                continue
        return None

    def _started(self):
        app = self._app()
        frame = find(app, self.pyatspi.ROLE_FRAME) if app is not None else None
        if frame is None or not frame.name.startswith(self.CAPTION):
            return None
        line = self._status_of(frame)
        return frame if line and re.fullmatch(r"共\d+条信息", line) else None

    def _status_of(self, frame):
        status = find(frame, self.pyatspi.ROLE_STATUS_BAR)
        if status is None or status.childCount == 0:
            return None
        return status.getChildAtIndex(0).name

    def _on_showing(self, event):
        try:
            if event.detail1 == 1 and event.source.getRole() == self.pyatspi.ROLE_NOTIFICATION:
                self.notices.append(event.source.name)
        except Exception:
            pass

    def pump(self, seconds=0.0):
        """Delivers the accessibility events that have arrived (the notices), for `seconds` at least."""
        from gi.repository import GLib

        context = GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while True:
            while context.pending():
                context.iteration(False)
            if time.monotonic() >= deadline:
                return
            time.sleep(0.05)

    def status(self):
        return self._status_of(self.frame)

    def control(self, role, name):
        found = find(self.frame, role, name)
        if found is None:
            fail(f"the window has no {self.pyatspi.Role(role).value_nick} named {name!r}")
        return found

    def text_of(self, accessible):
        text = accessible.queryText()
        return text.getText(0, text.characterCount)

    def search_box(self):
        return self.control(self.pyatspi.ROLE_TEXT, "搜索关键词")

    def category_text(self):
        combo = find(self.frame, self.pyatspi.ROLE_COMBO_BOX)
        if combo is None:
            fail("the window has no combo box")
        edit = find(combo, self.pyatspi.ROLE_TEXT)
        return self.text_of(edit) if edit is not None else combo.name

    def rows(self):
        return self.control(self.pyatspi.ROLE_TABLE, "方剂列表").queryTable().nRows

    def boxes(self):
        """The texts of the message boxes open now."""
        app = self._app()
        texts = []
        if app is None:
            return texts
        for index in range(app.childCount):
            window = app.getChildAtIndex(index)
            if window is None or window.getRole() not in (self.pyatspi.ROLE_ALERT, self.pyatspi.ROLE_DIALOG):
                continue
            labels = [label.name for label in all_of(window, self.pyatspi.ROLE_LABEL) if label.name]
            texts.append(" ".join(labels))
        return texts

    def suggestions(self):
        """The names the search box's popup lists while it shows, in its order; None while it
        does not show."""
        app = self._app()
        if app is None:
            return None
        for index in range(app.childCount):
            window = app.getChildAtIndex(index)
            popup = find(window, self.pyatspi.ROLE_LIST, "方剂名称提示") if window is not None else None
            if popup is not None and popup.getState().contains(self.pyatspi.STATE_SHOWING):
                return [item.name for item in popup if item is not None]
        return None

    def centre_of(self, accessible):
        extents = accessible.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return extents.x + extents.width // 2, extents.y + extents.height // 2

    def focus_window(self, press):
        """Activates the program's window as a person does: a click on it, here on its status bar,
        where a click does nothing else."""
        status = find(self.frame, self.pyatspi.ROLE_STATUS_BAR)
        press.click(*self.centre_of(status))
        wait_for("the window to be active", lambda: self.frame.getState().contains(self.pyatspi.STATE_ACTIVE))

    def focused(self):
        """What has the keyboard focus. A table's current cell reports itself focused whether or
        not the table has the focus (Qt's item views do, and screen readers go by the focus
        events instead), so a table's cells count only while the table itself is focused."""
        focused = self.pyatspi.STATE_FOCUSED

        def search(node):
            if node is None:
                return None
            state = node.getState()
            if state.contains(focused) and node != self.frame:
                if node.getRole() != self.pyatspi.ROLE_TABLE_CELL:
                    return node
            if node.getRole() == self.pyatspi.ROLE_TABLE and not state.contains(focused):
                return None
            for child in node:
                found = search(child)
                if found is not None:
                    return found
            return None

        return search(self.frame)

    def close(self, press):
        """Closes the program as the title bar's close button does: the window manager's close
        request (WM_DELETE_WINDOW). The program must then exit with status 0 and leave nothing."""
        request_close(press.screen, self.process, self.output)
        if os.listdir(self.runtime):
            fail(f"left in the runtime directory after the close: {os.listdir(self.runtime)}")

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.output.seek(0)
        text = self.output.read().decode("utf-8", "replace").strip()
        if text:
            note("the program's output:\n" + text)
        shutil.rmtree(self.runtime, ignore_errors=True)


def shown_windows(screen, pid):
    """The program's windows on show: those whose _NET_WM_PID is `pid`, at every level, as a
    window manager puts each inside a frame of its own."""
    from Xlib import X, Xatom
    from Xlib.error import BadWindow

    pid_atom = screen.intern_atom("_NET_WM_PID")
    found = []
    windows = list(screen.screen().root.query_tree().children)
    while windows:
        window = windows.pop()
        try:
            windows.extend(window.query_tree().children)
            owner = window.get_full_property(pid_atom, Xatom.CARDINAL)
            mapped = window.get_attributes().map_state == X.IsViewable
        except BadWindow:
            # Gone while being looked at: a closed box's window.
            continue
        if owner is not None and owner.value[0] == pid and mapped:
            found.append(window)
    return found


def outer_frame(screen, window):
    """Where the window manager's frame of the client `window` is on the screen: x, y, width and
    height of the frame's outer edge, its border counted."""
    root = screen.screen().root
    while True:
        parent = window.query_tree().parent
        if parent == root:
            break
        window = parent
    geometry = window.get_geometry()
    border = geometry.border_width
    return geometry.x, geometry.y, geometry.width + 2 * border, geometry.height + 2 * border


def request_close(screen, process, output, windows=None):
    """Closes the program as the title bar's close button does: the window manager's close
    request (WM_DELETE_WINDOW) to each of its windows, or to those of `windows` alone. The program
    must then exit with status 0, or, in a sanitizer build, report no leak of its own (`output` is
    the file its output went to)."""
    from Xlib import X
    from Xlib.protocol import event as xevent

    protocols = screen.intern_atom("WM_PROTOCOLS")
    delete = screen.intern_atom("WM_DELETE_WINDOW")
    for window in shown_windows(screen, process.pid) if windows is None else windows:
        message = xevent.ClientMessage(window=window, client_type=protocols,
                                       data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(message, event_mask=X.NoEventMask)
    screen.flush()
    try:
        status = process.wait(timeout=PATIENCE_SECONDS)
    except subprocess.TimeoutExpired:
        fail("the program did not exit after the close request")
    if status == LEAK_STATUS:
        output.seek(0)
        report = output.read().decode("utf-8", "replace")
        own = program_leaks(report, process.args[0])
        if own is None:
            fail(f"the program exited with status {status}, the sanitizer's for a leak, and no leak report")
        if own:
            fail("the program leaked:\n" + "\n\n".join(own))
        note("the sanitizer reported leaks at exit, all inside the libraries (the program's output, below)")
    elif status != 0:
        fail(f"the program exited with status {status}")


def program_leaks(report, program):
    """The program's own leaks in a sanitizer's leak report, each as its text; None without a
    report.

    On a desktop with an accessibility bus, Qt's accessibility bridge runs in the program and
    leaks of its own: it copies each key event while it asks the accessibility registry whether a
    listener took the key, and drops the copy undeleted when the key's window is gone by the time
    the answer comes (the Enter that closes a message box, on a loaded machine). Qt is built
    without frame pointers, so the stack of such an allocation ends inside Qt and no suppression
    can name it. A leak is the program's when any frame of its allocation's stack is in the
    program: its executable, or a source file of the project."""
    blocks = re.split(r"\n(?=(?:Direct|Indirect) leak of )", report)
    leaks = [block.split("\nSUMMARY:")[0].strip() for block in blocks[1:]]
    if not leaks:
        return None

    def ours(frame):
        return program in frame or SOURCE_ROOT + os.sep in frame

    return [leak for leak in leaks
            if any(ours(line) for line in leak.splitlines() if re.match(r"\s*#\d+ ", line))]


def enable_accessibility():
    from gi.repository import Gio, GLib

    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))),
                  None, Gio.DBusCallFlags.NONE, -1, None)


def find(root, role, name=None, state=None):
    import pyatspi

    if root is None:
        return None
    return pyatspi.findDescendant(
        root, lambda acc: acc is not None and (role is None or acc.getRole() == role) and
        (name is None or acc.name == name) and (state is None or acc.getState().contains(state)))


def all_of(root, role):
    import pyatspi

    return pyatspi.findAllDescendants(root, lambda acc: acc is not None and acc.getRole() == role)


def outside(name, what_failed, *arguments, window_manager=True, start=None, **desktop_options):
    """The outer half of a test: a private desktop called `name` (with `desktop_options`), a window
    manager unless told otherwise, whatever `start(session)` starts on it (it gives back more
    arguments, or none), then this script again inside it with --inside and the arguments. Its exit
    status; a failure inside is told as `what_failed`."""
    def run():
        session = Desktop(name, **desktop_options)
        try:
            if window_manager:
                session.window_manager()
            started = start(session) if start is not None else ()
            if inside(session, sys.argv[0], "--inside", *arguments, *started) != 0:
                fail(what_failed)
        finally:
            session.close()

    return main_inside(run)


def run_script(body, name, what_failed, **options):
    """The command line of a script that drives PROGRAM on a private desktop. Given the program:
    the outer half, outside() with `name`, `what_failed` and `options`. Given --inside and what the
    outer half passes on: body(*those). Its exit status; for anything else 2, and the script's
    usage line."""
    if len(sys.argv) >= 2 and sys.argv[1] == "--inside":
        return main_inside(lambda: body(*sys.argv[2:]))
    if len(sys.argv) != 2:
        return usage()
    return outside(name, what_failed, os.path.abspath(sys.argv[1]), **options)


def usage():
    """Prints the usage line of the script's docstring, the one that starts with its name; 2."""
    script = os.path.basename(sys.argv[0])
    doc = sys.modules["__main__"].__doc__ or ""
    lines = [line.strip() for line in doc.splitlines() if line.strip().startswith(script + " ")]
    print(lines[0] if lines else doc.strip(), file=sys.stderr)
    return 2


def main_inside(body):
    """Runs body(), turning a Failure into its message and exit status 1."""
    try:
        body()
    except Failure as failure:
        print(f"{os.path.basename(sys.argv[0])}: FAIL: {failure}", file=sys.stderr, flush=True)
        return 1
    return 0
