#!/usr/bin/python3
"""How a run ends when it is not closed: each way leaves no working copy behind.

    ending.py PROGRAM

The program runs on a private X display (desktop.py) as a user starts it. It is sent each
signal whose default would end it, each at two moments: while the start-up is writing the
working copy, and once the window is on screen. SIGTERM, SIGINT, SIGHUP (kill, Ctrl+C in the
terminal that started it, the end of a session), SIGUSR1, SIGUSR2 and SIGALRM at both, and
SIGXCPU, SIGVTALRM, SIGPROF and the first real-time signal with the window open. Each must end
the run through its shut-down and then kill the program, as the signal would have, so that a
shell and a session see it so. SIGPIPE must change nothing: the program goes on and is closed
afterwards. A signal ignored when the program is started (SIGHUP under nohup, SIGUSR1) stays
ignored. Then its X server goes away with a message box open, on which Qt's X11 platform ends
the program through exit(1): twice as it happens, once of them in a runtime folder the program
had to make (which must go too), and once with the program's writes to the display failing with
EPIPE and a SIGPIPE, as when it writes before it has read the end (strace's fault injection: in
a run left to chance the write comes first about once in two hundred). After
each end the runtime folder holds no "_.dll" and nothing beside it ("_.dll.<8 hex digits>", the
copy before it is whole).

The write takes a few milliseconds, too short to aim a signal at. So the program runs under
strace, which holds its rename() back by RENAME_DELAY_US: the one rename the program makes is
the one that gives the whole copy its name, so for that long the copy stands unfinished beside
its final name, as it does while it is written. The signal is sent once the unfinished copy has
been seen, and while it is still there, which is checked again just before. strace passes the
signal on as it came, and ends with the program's own status. The program is strace's child
whose executable is the program: strace starts short-lived children of its own first, to try
the kernel's ptrace, and a signal sent to one of those reaches nothing.

Every wait has a time limit, and a program still running after a failure is killed with its
process group, so that a failure is reported, never waited on.
"""

import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import fail, note, wait_for  # noqa: E402

RENAME_DELAY_US = 3000000
COPY = "_.dll"
UNFINISHED = re.compile(r"_\.dll\.[0-9a-f]{8}$")

# (signal, moments): what ends the run.
ENDING = [(number, ("writing", "running")) for number in
          (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM)]
ENDING += [(number, ("running",)) for number in
           (signal.SIGXCPU, signal.SIGVTALRM, signal.SIGPROF, signal.SIGRTMIN)]
# How long a signal that must change nothing is given to do harm.
UNHARMED_SECONDS = 1.0


def leftovers(runtime):
    return sorted(name for name in os.listdir(runtime) if name.startswith(COPY))


def name_of(number):
    return signal.Signals(number).name


def as_started(ignored=()):
    """The signals as a terminal leaves them, but `ignored`: whatever started the test may have
    had some ignored, and an ignored signal stays ignored in the program. No core file either,
    for the signals whose default writes one."""
    def prepare():
        for number in range(1, signal.NSIG):
            if number not in (signal.SIGKILL, signal.SIGSTOP):
                try:
                    signal.signal(number, signal.SIG_IGN if number in ignored else signal.SIG_DFL)
                except (OSError, ValueError):
                    pass
        signal.pthread_sigmask(signal.SIG_SETMASK, [])
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    return prepare


def program_pid(tracer, program_path):
    """The program strace started: its child whose executable is the program."""
    real = os.path.realpath(program_path)

    def child():
        try:
            with open(f"/proc/{tracer.pid}/task/{tracer.pid}/children") as children:
                found = children.read().split()
        except FileNotFoundError:
            return None
        for pid in found:
            try:
                if os.path.realpath(f"/proc/{pid}/exe") == real:
                    return int(pid)
            except OSError:
                continue
        return None
    return wait_for("the program under strace", child, process=tracer)


def unfinished(runtime):
    names = leftovers(runtime)
    return [name for name in names if UNFINISHED.match(name)] if COPY not in names else []


def on_screen(session, pid, process):
    from Xlib import display as xdisplay

    screen = xdisplay.Display(session.env["DISPLAY"])
    try:
        wait_for("the window on screen", lambda: desktop.shown_windows(screen, pid), process=process)
    finally:
        screen.close()
    # The window is mapped as the event loop starts; a moment more and it is idle in it.
    desktop.settle(0.5)


def ended(process):
    """The process's status once it has ended; None when it has not within the patience."""
    try:
        return process.wait(timeout=desktop.PATIENCE_SECONDS)
    except subprocess.TimeoutExpired:
        return None


def kill_group(process):
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait(timeout=desktop.PATIENCE_SECONDS)


def close_window(session, pid):
    """The window manager's close request (WM_DELETE_WINDOW), as the title bar's close button."""
    from Xlib import X
    from Xlib import display as xdisplay
    from Xlib.protocol import event as xevent

    screen = xdisplay.Display(session.env["DISPLAY"])
    try:
        protocols = screen.intern_atom("WM_PROTOCOLS")
        delete = screen.intern_atom("WM_DELETE_WINDOW")
        for window in desktop.shown_windows(screen, pid):
            window.send_event(xevent.ClientMessage(window=window, client_type=protocols,
                                                   data=(32, [delete, X.CurrentTime, 0, 0, 0])),
                              event_mask=X.NoEventMask)
        # A round trip, so that the server has taken the request before this connection closes:
        # a request merely flushed may go with the connection.
        screen.sync()
    finally:
        screen.close()


def expected_status(status, wanted):
    """Whether `status` is `wanted`; a sanitizer build's report of leaks that are all inside the
    libraries counts as a normal end."""
    return status == wanted or (wanted == 0 and status == desktop.LEAK_STATUS)


def end_by_signal(session, program_path, number, moment, ignored=()):
    """Sends `number` at `moment`. A signal that ends the run must end it, and kill the program
    after its shut-down; SIGPIPE, and a signal in `ignored`, must leave it running, to be closed
    afterwards. Either way nothing may be left."""
    runtime = session.env["XDG_RUNTIME_DIR"]
    what = f"{name_of(number)} {moment}" + (" (ignored at start)" if ignored else "")
    output = open(os.path.join(session.root, f"program-{number}-{moment}{'-ignored' if ignored else ''}.log"), "w+b")
    if moment == "writing":
        renames = "rename,renameat,renameat2"
        command = ["strace", "-f", "-qq", "-o", "/dev/null", "-e", f"trace={renames}",
                   "-e", f"inject={renames}:delay_enter={RENAME_DELAY_US}", program_path]
    else:
        command = [program_path]
    process = session.start(command, stdout=output, stderr=subprocess.STDOUT, preexec_fn=as_started(ignored))

    def log():
        output.seek(0)
        return output.read().decode(errors="replace").strip()[-2000:]

    try:
        if moment == "writing":
            pid = program_pid(process, program_path)
            seen = wait_for("the unfinished copy", lambda: unfinished(runtime), process=process)
            desktop.settle(0.3)
            if unfinished(runtime) != seen:
                fail(f"{what}: the copy was whole before the signal ({leftovers(runtime)}): the delay is too short")
        else:
            pid = process.pid
            on_screen(session, pid, process)
            if leftovers(runtime) != [COPY]:
                fail(f"{what}: running, the runtime folder holds {leftovers(runtime)}, not the copy alone")
        try:
            os.kill(pid, number)
        except ProcessLookupError:
            status = ended(process)
            fail(f"{what}: the program ended by itself before the signal, status {status}: {log()}")
        if number == signal.SIGPIPE or number in ignored:
            time.sleep(UNHARMED_SECONDS)
            if process.poll() is not None:
                fail(f"{what}: the program ended, status {process.returncode}, left {leftovers(runtime)}: {log()}")
            on_screen(session, pid, process)
            close_window(session, pid)
            wanted = 0
        else:
            wanted = -number
        status = ended(process)
        problems = []
        if status is None:
            problems.append("the program did not end" + (" when closed" if wanted == 0 else ""))
        elif not expected_status(status, wanted):
            problems.append(f"ended with status {status}, not " +
                            ("0 on its close" if wanted == 0 else f"by {name_of(number)}"))
        if leftovers(runtime):
            problems.append(f"left {leftovers(runtime)}")
        if problems:
            fail(f"{what}: " + "; ".join(problems) + ": " + log())
    except desktop.Failure as failure:
        if not str(failure).startswith(what):
            raise desktop.Failure(f"{what}: {failure}; left {leftovers(runtime)}") from None
        raise
    finally:
        kill_group(process)
    note(f"{what}: " + ("went on, closed with status 0" if wanted == 0 else "ended by it") + ", nothing left")


def x_socket_inode(pid, display):
    """The inode of the program's connection to the X server, as `ss` pairs the two ends."""
    number = display.lstrip(":").split(".")[0]
    server_paths = (f"/tmp/.X11-unix/X{number}", f"@/tmp/.X11-unix/X{number}")
    listing = subprocess.run(["ss", "-x", "-a", "-n", "-p"], capture_output=True, text=True,
                             timeout=desktop.PATIENCE_SECONDS).stdout
    server_ends = set()
    program_ends = {}
    for line in listing.splitlines():
        fields = line.split()
        if len(fields) < 8 or fields[0] != "u_str":
            continue
        local, inode, peer = fields[4], fields[5], fields[7]
        if local in server_paths:
            server_ends.add(inode)
        if f"pid={pid}," in line:
            program_ends[inode] = peer
    found = [inode for inode, peer in program_ends.items() if peer in server_ends]
    return found[0] if len(found) == 1 else None


def all_traced(pid):
    """Whether every thread of `pid` has a tracer."""
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
        for task in tasks:
            with open(f"/proc/{pid}/task/{task}/status") as status:
                tracer = next(line for line in status if line.startswith("TracerPid:"))
            if int(tracer.split()[1]) == 0:
                return False
        return bool(tasks)
    except (OSError, StopIteration):
        return False


def display_inside(program_path, server_pid, mode, trace_log):
    """Inside the desktop: the program with a message box open, then its X server killed. With
    `mode` "inject" its writes to the display first fail with EPIPE and a SIGPIPE; with "made" its
    XDG_RUNTIME_DIR is missing, so that it makes it, and must remove it at exit() with the copy."""
    import pyatspi
    from Xlib import display as xdisplay

    press = desktop.keys()
    inject = mode == "inject"
    parent = tempfile.mkdtemp(prefix="verdanth-made-") if mode == "made" else None
    made = os.path.join(parent, "runtime") if parent else None
    program = desktop.Program(program_path, {"XDG_RUNTIME_DIR": made} if made else None)
    runtime = made or program.runtime
    tracer = None
    try:
        pid = program.process.pid
        if leftovers(runtime) != [COPY]:
            fail(f"running, the runtime folder holds {leftovers(runtime)}, not the copy alone")
        # An empty keyword: the search answers with a box.
        press.click(*program.centre_of(program.search_box()))
        press.click(*program.centre_of(program.control(pyatspi.ROLE_PUSH_BUTTON, "搜索")))
        wait_for("the message box", program.boxes, process=program.process)
        desktop.settle(0.5)
        if inject:
            inode = wait_for("the program's connection to the X server",
                             lambda: x_socket_inode(pid, os.environ["DISPLAY"]))
            writes = "write,writev,sendmsg,sendto"
            tracer = subprocess.Popen(["strace", "-f", "-qq", "-o", trace_log, "-p", str(pid), "-e", f"trace={writes}",
                                       "-P", f"socket:[{inode}]", "-e",
                                       f"inject={writes}:error=EPIPE:signal=SIGPIPE"],
                                      stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL, start_new_session=True)
            try:
                wait_for("strace attached to every thread", lambda: all_traced(pid), process=tracer)
            except desktop.Failure as failure:
                scope = "/proc/sys/kernel/yama/ptrace_scope"
                policy = open(scope).read().strip() if os.path.exists(scope) else None
                hint = (f" ({scope} is {policy}: only root, or a process's own ancestors, may trace it)"
                        if policy not in (None, "0") else "")
                raise desktop.Failure(f"{failure}{hint}") from None
            screen = xdisplay.Display()

            def met():
                # An exposure the server sends makes the program draw, so write to it.
                for window in desktop.shown_windows(screen, pid):
                    window.clear_area(exposures=True)
                screen.flush()
                time.sleep(0.2)
                with open(trace_log, errors="replace") as traced:
                    text = traced.read()
                return "(INJECTED)" in text and "SIGPIPE" in text
            wait_for("a write to the display failed with EPIPE and SIGPIPE", met)
            screen.close()
            note("a write to the display failed with EPIPE and the program was sent SIGPIPE")
        os.kill(server_pid, signal.SIGKILL)
        status = ended(program.process)
        program.output.seek(0)
        log = program.output.read().decode(errors="replace")
        left = leftovers(runtime) if not made or os.path.exists(made) else []
        if made and os.path.exists(made):
            left.append(f"the folder {made} it made, holding {os.listdir(made)}")
        if status is None:
            fail(f"the program did not end when its display went away: {log.strip()[-2000:]}")
        if status < 0 or "X11 connection broke" not in log:
            fail(f"the program did not end through its exit (status {status}), left {left}: {log.strip()[-2000:]}")
        if left:
            fail(f"display gone: left {left} (status {status})")
        how = {"inject": ", EPIPE injected", "made": ", in a runtime folder it made"}.get(mode, "")
        note(f"display gone with a message box open{how}: status {status}, nothing left")
    finally:
        if tracer is not None:
            kill_group(tracer)
        program.end()
        if parent:
            shutil.rmtree(parent, ignore_errors=True)


def end_by_display(program_path, mode):
    session = desktop.Desktop("ending-display")
    try:
        server = session.processes[0]
        arguments = ["--inside-display", program_path, str(server.pid), mode, os.path.join(session.root, "strace.log")]
        if desktop.inside(session, __file__, *arguments) != 0:
            fail(f"the end by the display going away ({mode}) went wrong (above)")
    finally:
        session.close()


def main():
    if len(sys.argv) == 6 and sys.argv[1] == "--inside-display":
        return desktop.main_inside(lambda: display_inside(sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]))
    if len(sys.argv) != 2:
        return desktop.usage()
    program_path = os.path.abspath(sys.argv[1])

    def run():
        failures = []
        ends = [(number, moment, ()) for number, moments in ENDING for moment in moments]
        ends += [(signal.SIGPIPE, moment, ()) for moment in ("writing", "running")]
        ends += [(number, "running", (number,)) for number in (signal.SIGHUP, signal.SIGUSR1)]

        def attempt(what, body):
            try:
                body()
            except desktop.Failure as failure:
                note(f"FAIL: {failure}")
                failures.append(str(failure))

        session = desktop.Desktop("ending")
        try:
            for number, moment, ignored in ends:
                attempt(name_of(number), lambda: end_by_signal(session, program_path, number, moment, ignored))
                for name in leftovers(session.env["XDG_RUNTIME_DIR"]):
                    os.remove(os.path.join(session.env["XDG_RUNTIME_DIR"], name))
        finally:
            session.close()
        displays = ["plain", "made", "inject"]
        for mode in displays:
            attempt("display", lambda: end_by_display(program_path, mode))
        if failures:
            fail(f"{len(failures)} of {len(ends) + len(displays)} ends left something or ended wrongly (above)")

    return desktop.main_inside(run)


if __name__ == "__main__":
    sys.exit(main())
