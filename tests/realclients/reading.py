#!/usr/bin/python3
"""Reads prescriptions as a user does, through real X events: the text sized and windows of
their own.

    reading.py PROGRAM

Starts a private 1920×1080 desktop (desktop.py) with a window manager, then the program, and
drives it by XTEST key and wheel events; what it shows is read over AT-SPI (texts, the height of
a character's line, menus) and from the X server (where the window manager put each window, and
whether it can be resized). It checks that

- Ctrl+wheel over the detail box and Ctrl+= / Ctrl++ / keypad + / Ctrl+- / Ctrl+0 in it size its
  text up, down and back, while the window, the list and the box keep their place and size and
  the text stays as it was;
- the Menu key on the list opens a menu with 在新窗口中打开 for the current row (not the one
  clicked), and Enter on it opens a reader window captioned with that row's name, holding its
  text laid out, at the detail box's text size, resizable, inside the work area and beside the
  main window;
- Ctrl+= sizes the reader window's text, and Esc closes it;
- Shift+F10 opens the same menu; a second reader window opens beside the first, covering neither
  it nor the main window;
- closing the main window (its close button's request, sent to it alone) closes every reader
  window, and the program exits with status 0 and leaves nothing in its runtime directory.
"""

import os
import sqlite3
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import fail, note, settle, wait_for  # noqa: E402

MENU_ITEM = "在新窗口中打开"
SCREEN = "1920x1080"


def laid_out(content):
    """The text as the detail box holds it: a line before every 【, no #, one line feed a break."""
    text = (content or "").replace("【", "\r\n【").replace("#", "")
    return text.replace("\r\n", "\n").replace("\r", "\n")


class Rect:
    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = x, y, width, height

    def overlaps(self, other):
        return (self.x < other.x + other.width and other.x < self.x + self.width and
                self.y < other.y + other.height and other.y < self.y + self.height)

    def beside(self, other):
        """Whether the two stand side by side, edge to edge."""
        return self.x + self.width == other.x or other.x + other.width == self.x

    def inside(self, other):
        return (other.x <= self.x and self.x + self.width <= other.x + other.width and
                other.y <= self.y and self.y + self.height <= other.y + other.height)

    def __repr__(self):
        return f"{self.width}x{self.height}+{self.x}+{self.y}"


def x_window(screen, pid, title):
    """The program's mapped client window of that title, or None."""
    name = screen.intern_atom("_NET_WM_NAME")
    utf8 = screen.intern_atom("UTF8_STRING")
    for window in desktop.shown_windows(screen, pid):
        try:
            value = window.get_full_property(name, utf8)
        except Exception:
            continue
        if value is not None and value.value.decode("utf-8") == title:
            return window
    return None


def frame_of(screen, window):
    """The rectangle the window manager's frame of `window` covers on the screen."""
    return Rect(*desktop.outer_frame(screen, window))


def work_area(screen):
    from Xlib import Xatom

    value = screen.screen().root.get_full_property(screen.intern_atom("_NET_WORKAREA"), Xatom.CARDINAL)
    if value is None or len(value.value) < 4:
        geometry = screen.screen().root.get_geometry()
        return Rect(0, 0, geometry.width, geometry.height)
    return Rect(*value.value[:4])


def resizable(window):
    hints = window.get_wm_normal_hints()
    if hints is None:
        return True
    from Xlib import Xutil

    if not hints.flags & Xutil.PMaxSize:
        return True
    return hints.max_width > hints.min_width or hints.max_height > hints.min_height


def wheel(press, x, y, button, with_control=True):
    """One notch of the wheel (button 4 away from the user, 5 toward) over x, y."""
    from Xlib import X, XK
    from Xlib.ext import xtest

    screen = press.screen
    control = screen.keysym_to_keycode(XK.string_to_keysym("Control_L"))
    xtest.fake_input(screen, X.MotionNotify, x=x, y=y)
    if with_control:
        xtest.fake_input(screen, X.KeyPress, control)
    xtest.fake_input(screen, X.ButtonPress, button)
    xtest.fake_input(screen, X.ButtonRelease, button)
    if with_control:
        xtest.fake_input(screen, X.KeyRelease, control)
    screen.sync()
    settle(0.3)


def inside(program_path):
    import pyatspi

    press = desktop.keys()
    program = desktop.Program(program_path)
    connection = sqlite3.connect(f"file:{os.path.join(program.runtime, '_.dll')}?mode=ro&immutable=1", uri=True)
    texts = dict(connection.execute("SELECT 标题, 内容 FROM data").fetchall())
    connection.close()
    try:
        program.focus_window(press)
        grid = program.control(pyatspi.ROLE_TABLE, "方剂列表")
        table = grid.queryTable()
        detail = program.control(pyatspi.ROLE_TEXT, "方剂内容")

        def line_height(text):
            return text.queryText().getCharacterExtents(0, pyatspi.DESKTOP_COORDS)[3]

        def extents(accessible):
            box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            return (box.x, box.y, box.width, box.height)

        first = table.getAccessibleAt(0, 0).name
        press.click(*program.centre_of(table.getAccessibleAt(0, 0)))
        wait_for("the first row's text in the detail box", lambda: program.text_of(detail) == laid_out(texts[first]))
        shown = program.text_of(detail)
        normal = line_height(detail)
        layout = {name: extents(accessible) for name, accessible in
                  (("window", program.frame), ("list", grid), ("detail box", detail))}
        note(f"the detail box shows {first}, its lines {normal} px high")

        # Ctrl+wheel over the box: a notch up, two down; then the keys, the box having the focus.
        x, y = program.centre_of(detail)
        steps = []

        def expect(what, compare):
            wait_for(f"{what} (lines {line_height(detail)} px high, {normal} px at the start)",
                     lambda: compare(line_height(detail)))
            steps.append(f"{what}: {line_height(detail)} px")

        wheel(press, x, y, 4)
        expect("Ctrl+wheel up enlarged the text", lambda height: height > normal)
        larger = line_height(detail)
        wheel(press, x, y, 5)
        wheel(press, x, y, 5)
        expect("Ctrl+wheel down, twice, made it smaller", lambda height: height < normal)
        press.click(x, y)  # the focus, for the keys
        press("Control_L+0")
        expect("Ctrl+0 gave the layout's size back", lambda height: height == normal)
        press("Control_L+equal")
        expect("Ctrl+= enlarged it", lambda height: height == larger)
        press("Control_L+minus")
        expect("Ctrl+- made it smaller again", lambda height: height == normal)
        press("Control_L+Shift_L+equal")
        expect("Ctrl++ enlarged it", lambda height: height == larger)
        press("Control_L+KP_Add")
        expect("Ctrl and the keypad's + enlarged it further", lambda height: height > larger)
        note("; ".join(steps))
        wheel(press, x, y, 5, with_control=False)
        if program.text_of(detail) != shown:
            fail("the sizes changed the detail box's text")
        moved = {name: extents(accessible) for name, accessible in
                 (("window", program.frame), ("list", grid), ("detail box", detail))}
        if moved != layout:
            fail(f"sizing the text moved or resized the window's controls: {layout} became {moved}")
        note("the window, the list and the detail box kept their place and size")
        sized = line_height(detail)

        # The Menu key on the list: the menu is for the current row, which Down moved on from the
        # row clicked; Enter opens it.
        screen = press.screen
        main = x_window(screen, program.process.pid, program.frame.name)
        main_frame = frame_of(screen, main)
        area = work_area(screen)
        press.click(*program.centre_of(table.getAccessibleAt(0, 0)))
        press("Down")
        second = table.getAccessibleAt(1, 0).name

        # A popup menu is no child of the application's over AT-SPI; its item is told as it takes
        # the focus, as a screen reader hears of it.
        focused = []

        def on_focus(event):
            try:
                if event.detail1 == 1:
                    focused.append((event.source.getRole(), event.source.name))
            except Exception:
                pass

        pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")

        def menu_item():
            program.pump()
            return (pyatspi.ROLE_MENU_ITEM, MENU_ITEM) in focused

        def open_reader(key, title):
            focused.clear()
            press(key)
            wait_for(f"{MENU_ITEM} in a menu after {key}, its item focused", menu_item)
            press("Return")
            window = wait_for(f"window titled {title}", lambda: x_window(screen, program.process.pid, title))
            frame = wait_for(f"the reader window {title} over AT-SPI",
                             lambda: desktop.find(program._app(), pyatspi.ROLE_FRAME, title))
            text = wait_for("text in the reader window", lambda: desktop.find(frame, pyatspi.ROLE_TEXT))
            wait_for(f"{title}'s text in its window", lambda: program.text_of(text) == laid_out(texts[title]))
            settle(0.5)
            return window, frame, text

        window, frame, text = open_reader("Menu", second)
        if program.text_of(detail) != shown:
            fail("opening a reader window changed the detail box")
        height = line_height(text)
        if height != sized:
            fail(f"the reader window's lines are {height} px high, the detail box's {sized}")
        placed = frame_of(screen, window)
        if not resizable(window):
            fail("the reader window cannot be resized")
        if not placed.inside(area):
            fail(f"the reader window's frame {placed} is not inside the work area {area}")
        if placed.overlaps(main_frame) or not placed.beside(main_frame):
            fail(f"the reader window {placed} is not beside the main window {main_frame}")
        note(f"the Menu key and Enter opened {second} in a window of its own at {placed}, beside the main "
             f"window at {main_frame}, resizable, its lines {height} px high as the detail box's")

        press("Control_L+equal")
        wait_for("larger text in the reader window after Ctrl+=", lambda: line_height(text) > height)
        if line_height(detail) != sized:
            fail("sizing the reader window's text sized the detail box's")
        note(f"Ctrl+= in the reader window: its lines {line_height(text)} px high")

        # A second one, by Shift+F10, beside the first.
        program.focus_window(press)
        press.click(*program.centre_of(table.getAccessibleAt(0, 0)))
        press("Down", "Down")
        third = table.getAccessibleAt(2, 0).name
        other, _, _ = open_reader("Shift_L+F10", third)
        beside = frame_of(screen, other)
        neighbours = (("the first reader window", frame_of(screen, window)), ("the main window", main_frame))
        for name, rect in neighbours:
            if beside.overlaps(rect):
                fail(f"the second reader window {beside} covers {name} {rect}")
        if not any(beside.beside(rect) for _, rect in neighbours):
            fail(f"the second reader window {beside} stands beside neither {neighbours}")
        if not beside.inside(area):
            fail(f"the second reader window {beside} is not inside the work area {area}")
        note(f"Shift+F10 and Enter opened {third} at {beside}, beside the others")
        press("Escape")
        wait_for("close of the second reader window by Esc", lambda: x_window(screen, program.process.pid, third) is None)
        if x_window(screen, program.process.pid, second) is None:
            fail("Esc in one reader window closed the other")
        note("Esc closed the second reader window")

        # The main window's close button: the request to it alone.
        desktop.request_close(screen, program.process, program.output, windows=[main])
        if os.listdir(program.runtime):
            fail(f"left in the runtime directory: {os.listdir(program.runtime)}")
        note("the main window's close closed the reader window too; exit status 0, nothing left")
    finally:
        program.end()


def main():
    return desktop.run_script(inside, "reading", "the program did not read as it should (above)", screen=SCREEN)


if __name__ == "__main__":
    sys.exit(main())
