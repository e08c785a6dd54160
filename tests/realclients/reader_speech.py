#!/usr/bin/python3
"""Opens a prescription in a window of its own with a real screen reader running, and checks
what it speaks.

    reader_speech.py PROGRAM

The desktop, the speech server and Orca are screen_reader.py's, started the same way; keys go to
the window as X key events and what Orca speaks is read from its debug log. It checks that

- the Menu key on the list speaks the menu's item, 在新窗口中打开;
- Enter on it speaks the reader window's caption, the prescription's name, as the window opens;
- Down, line by line, reads the window's text, every line of it;
- Esc closes the window and the main window is spoken again.

Where the speech server or Orca cannot be started, the test fails and says why.
"""

import os
import re
import sqlite3
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
import screen_reader  # noqa: E402
from desktop import fail, note, settle  # noqa: E402

MENU_ITEM = "在新窗口中打开"


def laid_out(content):
    """The text as the detail box lays it out: a line before every 【, no #."""
    text = (content or "").replace("【", "\r\n【").replace("#", "")
    return text.replace("\r\n", "\n").replace("\r", "\n")


def inside(program_path, log):
    import pyatspi

    press = desktop.keys()
    program = desktop.Program(program_path)
    speech = screen_reader.Speech(log)
    path = os.path.join(program.runtime, "_.dll")
    with sqlite3.connect(f"file:{path}?mode=ro&immutable=1", uri=True) as connection:
        texts = dict(connection.execute("SELECT 标题, 内容 FROM data").fetchall())
    try:
        program.focus_window(press)
        settle(1.0)
        table = program.control(pyatspi.ROLE_TABLE, "方剂列表").queryTable()
        # A click on the first row, Down to the second: the menu is for the current row.
        press.click(*program.centre_of(table.getAccessibleAt(0, 0)))
        settle(1.0)
        title = table.getAccessibleAt(1, 0).name
        speech.after(("Down",), press, 1.5, until=title)

        heard = speech.after(("Menu",), press, 1.5, until=MENU_ITEM)
        if MENU_ITEM not in " | ".join(heard):
            fail(f"the Menu key on the list did not speak {MENU_ITEM}; Orca said {heard}")
        note(f"the Menu key on the list: Orca said {heard}")

        heard = speech.after(("Return",), press, 2.0, until=title)
        if title not in " | ".join(heard):
            fail(f"the reader window opened without its caption {title!r} spoken; Orca said {heard}")
        note(f"Enter opened the reader window: Orca said {heard}")

        # Its text, line by line. A line is heard as Orca words it: what it says of the
        # punctuation aside, each line's own characters come in order.
        lines = laid_out(texts[title]).split("\n")
        for number, line in enumerate(lines[1:], start=2):
            wanted = "".join(character for character in line if character.isalnum())
            # Waited for: the line's first run of letters, as it stands in what Orca is sent.
            first_run = re.search(r"\w+", line).group(0)
            heard = speech.after(("Down",), press, 1.0, until=first_run)
            spoken = "".join(character for character in " ".join(heard) if character.isalnum())
            if wanted not in spoken:
                fail(f"Down to line {number} of the reader window did not read {line!r}; Orca said {heard}")
        note(f"Down read the reader window's {len(lines)} lines, the last: {lines[-1]!r}")

        heard = speech.after(("Escape",), press, 2.0, until=program.frame.name)
        if any(window.getRole() == pyatspi.ROLE_FRAME and window.name == title
               for window in program._app() if window is not None):
            fail("Esc did not close the reader window")
        if program.CAPTION not in " | ".join(heard):
            fail(f"closing the reader window did not speak the main window again; Orca said {heard}")
        note(f"Esc closed the reader window; Orca said {heard}")

        program.close(press)
        note("closed, nothing left in the runtime directory")
    finally:
        program.end()


def main():
    return desktop.run_script(inside, "orca-reading",
                              "the reader window did not sound to a screen reader user as it should (above)",
                              start=screen_reader.start_speaking, screen="1920x1080")


if __name__ == "__main__":
    sys.exit(main())
