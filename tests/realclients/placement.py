#!/usr/bin/python3
"""Where the window first appears, on small and large screens at every usual scale.

    placement.py PROGRAM

For each screen size a private desktop (desktop.py) with a window manager (openbox) and a panel
of its own: a dock window that reserves a strip along one edge, as a taskbar does, so that the
window manager's work area (_NET_WORKAREA) leaves it out. The program is started as a user
starts it, once for each scale (QT_SCALE_FACTOR), and its frame, title bar included, is read
from the X server. It checks that

- a window that fits the work area is centred on it, frame and all, within a pixel or two, and
  lies wholly inside it, clear of the panel;
- a window taller (or wider) than the work area has its title bar at the work area's top (its
  left edge at the left), where it can still be taken and moved;
- the program exits with status 0 on the window manager's close request.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import fail, note, wait_for  # noqa: E402

PANEL_THICKNESS = 48
# How far from the exact centre counts as centred: halves of a pixel lost to rounding, in the
# program's logical pixels and again in the screen's.
CENTRE_TOLERANCE = 2
# How far the frame may reach past a panel's edge, in the screen's pixels: Qt places windows in
# logical pixels and has the work area in them too, its edges rounded to whole logical pixels,
# so at 175 % the edge of a 48-pixel panel is at 27 logical pixels, 47 on the screen. The screen's
# own edges are exact.
PANEL_EDGE_SLACK = 1

# (screen, scale, panel edge, whether the frame fits the work area's height). The last column
# keeps each row honest: a row meant to try a window too tall for the screen fails when it
# does not. The client is 543×610 logical pixels at every scale.
CASES = [
    ("1366x768", "1", "bottom", True),
    ("1366x768", "1.25", "bottom", False),
    ("1366x768", "1.5", "bottom", False),
    ("1366x768", "1.75", "bottom", False),
    ("1366x768", "1.75", "top", False),
    ("1920x1080", "1", "bottom", True),
    ("1920x1080", "1.25", "bottom", True),
    ("1920x1080", "1.5", "bottom", True),
    ("1920x1080", "1.5", "top", True),
    ("1920x1080", "1.75", "bottom", False),
]


class Rect:
    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = x, y, width, height

    def __repr__(self):
        return f"{self.width}x{self.height}+{self.x}+{self.y}"


def add_panel(screen, edge):
    """A dock window along `edge` that reserves PANEL_THICKNESS pixels; it lives as long as the
    connection `screen`."""
    from Xlib import X, Xatom, Xutil

    root = screen.screen().root
    size = root.get_geometry()
    if edge == "bottom":
        x, y, width, height = 0, size.height - PANEL_THICKNESS, size.width, PANEL_THICKNESS
        # left, right, top, bottom, then each side's extent along its edge.
        strut = [0, 0, 0, PANEL_THICKNESS, 0, 0, 0, 0, 0, 0, 0, size.width - 1]
    elif edge == "top":
        x, y, width, height = 0, 0, size.width, PANEL_THICKNESS
        strut = [0, 0, PANEL_THICKNESS, 0, 0, 0, 0, 0, 0, size.width - 1, 0, 0]
    else:
        fail(f"no panel edge {edge!r}")
    panel = root.create_window(x, y, width, height, 0, X.CopyFromParent, background_pixel=0x303030)
    panel.change_property(screen.intern_atom("_NET_WM_WINDOW_TYPE"), Xatom.ATOM, 32,
                          [screen.intern_atom("_NET_WM_WINDOW_TYPE_DOCK")])
    panel.change_property(screen.intern_atom("_NET_WM_STRUT_PARTIAL"), Xatom.CARDINAL, 32, strut)
    panel.change_property(screen.intern_atom("_NET_WM_STRUT"), Xatom.CARDINAL, 32, strut[:4])
    # Without a position of the user's the window manager places a dock where it likes: the strip
    # stays reserved, but the panel would be drawn somewhere else.
    panel.set_wm_normal_hints(flags=Xutil.USPosition | Xutil.USSize, x=x, y=y, width=width, height=height)

    def on_show():
        # Openbox names itself on the root window a moment before it handles requests, and a map
        # request that comes in between is never answered: asked again until it is.
        if panel.get_attributes().map_state == X.IsViewable:
            return True
        panel.map()
        screen.sync()
        return False

    wait_for("the panel on show", on_show)
    place = panel.translate_coords(root, 0, 0)
    if (-place.x, -place.y) != (x, y):
        fail(f"the panel is at {-place.x},{-place.y}, not at {x},{y}")
    expected_height = size.height - PANEL_THICKNESS
    seen = []

    def reserved():
        seen[:] = [work_area(screen)]
        return seen[0] if seen[0] and seen[0].height == expected_height else None

    try:
        return wait_for("the panel's strip left out of the work area", reserved)
    except desktop.Failure as failure:
        fail(f"{failure}: the work area is {seen[0]}, not {expected_height} pixels high")


def work_area(screen):
    from Xlib import Xatom

    value = screen.screen().root.get_full_property(screen.intern_atom("_NET_WORKAREA"), Xatom.CARDINAL)
    if value is None or len(value.value) < 4:
        return None
    # The first desktop's, where the program opens.
    return Rect(*value.value[:4])


def frame_of(screen, pid):
    """The outer rectangle of the program's main window as the window manager frames it, or None
    while it is not on show."""
    windows = desktop.shown_windows(screen, pid)
    if not windows:
        return None
    return Rect(*desktop.outer_frame(screen, windows[0]))


def placement_faults(frame, area, screen_size):
    """What is wrong with `frame` on `area`, per axis: centred if it fits, else at the start."""
    faults = []
    for axis, start, length, area_start, area_length, screen_length in (
            ("x", frame.x, frame.width, area.x, area.width, screen_size.width),
            ("y", frame.y, frame.height, area.y, area.height, screen_size.height)):
        area_end = area_start + area_length
        start_slack = 0 if area_start == 0 else PANEL_EDGE_SLACK
        end_slack = 0 if area_end == screen_length else PANEL_EDGE_SLACK
        if length <= area_length:
            off_centre = (2 * start + length) - (2 * area_start + area_length)
            if abs(off_centre) > 2 * CENTRE_TOLERANCE:
                faults.append(f"{off_centre / 2:+g} px off the work area's centre in {axis}")
            if start < area_start - start_slack or start + length > area_end + end_slack:
                faults.append(f"out of the work area in {axis}")
        elif abs(start - area_start) > start_slack:
            faults.append(f"larger than the work area in {axis} but starting at {start}, not {area_start}")
    return faults


def try_scale(session, screen, area, program_path, scale, fits):
    screen_size = screen.screen().root.get_geometry()
    runtime = tempfile.mkdtemp(prefix="verdanth-runtime-")
    output = tempfile.TemporaryFile()
    environment = dict(session.env, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="xcb", QT_SCALE_FACTOR=scale)
    process = subprocess.Popen([program_path], env=environment, stdout=output, stderr=subprocess.STDOUT,
                               stdin=subprocess.DEVNULL)
    try:
        first = wait_for("window on show", lambda: frame_of(screen, process.pid), process=process)
        seen = [first]

        def placed():
            seen[0] = frame_of(screen, process.pid) or seen[0]
            return not placement_faults(seen[0], area, screen_size)

        try:
            # The window may be placed again once its frame is known: the last place seen counts.
            wait_for("the window on its place", placed, patience=10, process=process)
        except desktop.Failure:
            if process.poll() is not None:
                raise
        frame = seen[0]
        note(f"{session.screen} at {scale}: work area {area}, frame first {first}, then {frame}")
        faults = placement_faults(frame, area, screen_size)
        if (frame.height <= area.height) != fits:
            faults.append(f"it {'does not fit' if fits else 'fits'} the work area's height, unlike what this "
                          "case is for")
        if faults:
            fail(f"{session.screen} at {scale}: the frame {frame} on the work area {area}: {'; '.join(faults)}")
        desktop.request_close(screen, process, output)
        if os.listdir(runtime):
            fail(f"left in the runtime directory after the close: {os.listdir(runtime)}")
    except desktop.Failure:
        output.seek(0)
        text = output.read().decode("utf-8", "replace").strip()
        if text:
            note("the program's output:\n" + text)
        raise
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        shutil.rmtree(runtime, ignore_errors=True)


def main():
    if len(sys.argv) != 2:
        return desktop.usage()
    program_path = os.path.abspath(sys.argv[1])

    def run():
        from Xlib import display as xdisplay

        failures = []
        settings = sorted({(size, edge) for size, _, edge, _ in CASES})
        for size, edge in settings:
            session = desktop.Desktop(f"placement-{size}", screen=size)
            try:
                session.window_manager()
                screen = xdisplay.Display(session.env["DISPLAY"])
                area = add_panel(screen, edge)
                for case_size, scale, case_edge, fits in CASES:
                    if (case_size, case_edge) != (size, edge):
                        continue
                    try:
                        try_scale(session, screen, area, program_path, scale, fits)
                    except desktop.Failure as failure:
                        note(f"FAIL: {failure}")
                        failures.append(str(failure))
                screen.close()
            finally:
                session.close()
        if failures:
            fail(f"{len(failures)} of {len(CASES)} placements wrong (above)")

    return desktop.main_inside(run)


if __name__ == "__main__":
    sys.exit(main())
