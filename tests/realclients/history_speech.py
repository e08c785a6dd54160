#!/usr/bin/python3
"""Goes back and forward through what was read with Orca running, and checks what it speaks.

    history_speech.py PROGRAM

The same desktop as screen_reader.py (a window manager, a speech server of its own on ALSA's null
device, Orca with settings of its own), and its way of reading what Orca speaks from its log.
Two prescriptions are read, each in a list of its own; then Alt+Left and Alt+Right, and the
mouse's buttons 8 and 9, go back and forward, the keyboard focus on the search box, the category
box, the detail box and the list. It checks that Orca speaks the name of each prescription shown
again, and that at either end, where nothing is shown, it says nothing of the kind.

Where the speech server or Orca cannot be started, the test fails and says why.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
import screen_reader  # noqa: E402
from desktop import fail, note, settle, wait_for  # noqa: E402


def xdotool(*arguments):
    subprocess.run(["xdotool", *map(str, arguments)], check=True, timeout=desktop.PATIENCE_SECONDS)


def inside(program_path, log):
    import pyatspi

    press = desktop.keys()
    program = desktop.Program(program_path)
    speech = screen_reader.Speech(log)
    try:
        program.focus_window(press)
        settle(1.0)
        grid = program.control(pyatspi.ROLE_TABLE, "方剂列表")
        detail = program.control(pyatspi.ROLE_TEXT, "方剂内容")
        table = grid.queryTable()

        def read(row):
            cell = table.getAccessibleAt(row, 0)
            name = cell.name
            press.click(*program.centre_of(cell))
            wait_for(f"the detail box to show {name}", lambda: program.text_of(detail).startswith(name[:2]))
            settle(0.5)
            return name

        first = read(3)
        press.click(*program.centre_of(program.search_box()))
        desktop.type_text(press, "example")
        settle(0.5)
        if program.suggestions() is not None:
            press("Escape")
        press.click(*program.centre_of(program.control(pyatspi.ROLE_PUSH_BUTTON, "搜索")))
        wait_for("the search for example", lambda: program.status().startswith("关于example的信息"))
        settle(1.0)
        second = read(2)
        if first == second:
            fail(f"the two rows read have one name, {first}: the case needs two")
        note(f"read {first} in the whole table, then {second} among the rows holding example")

        combo = desktop.find(program.frame, pyatspi.ROLE_COMBO_BOX)
        places = [("the search box", program.search_box()), ("the category box", desktop.find(combo, pyatspi.ROLE_TEXT)),
                  ("the detail box", detail), ("the list", grid)]

        def focus(what, accessible):
            # The list is reached as a keyboard user reaches it: Shift+Tab from 复制, after it.
            reach = program.control(pyatspi.ROLE_PUSH_BUTTON, "复制") if accessible == grid else accessible
            if not reach.queryComponent().grabFocus():
                fail(f"{what} does not take the focus")
            settle(1.0)
            if accessible == grid:
                press("Shift_L+Tab")
                settle(1.0)
            focused = program.focused()
            related = focused is not None and (
                focused == accessible or pyatspi.findAncestor(focused, lambda a: a == accessible) is not None or
                pyatspi.findAncestor(accessible, lambda a: a == focused) is not None)
            if not related:
                fail(f"the focus is on {focused}, not {what}")
            speech.after((), press, 0.5)

        def ask(way, until=None, seconds=1.5):
            """What Orca says to a key, or to a button with the pointer over the detail box: all it
            speaks from the moment the key is sent, once it has said `until` (and a moment more)."""
            start = len(speech.spoken())
            if isinstance(way, int):
                x, y = program.centre_of(detail)
                xdotool("mousemove", x, y, "click", way)
            else:
                xdotool("key", way)
            if until is not None:
                try:
                    wait_for(f"Orca to say {until!r}", lambda: until in " | ".join(speech.spoken()[start:]))
                except desktop.Failure:
                    pass  # the caller says what was heard instead
            settle(seconds)
            heard = speech.spoken()[start:]
            speech.read = start + len(heard)
            return heard

        def step(way, name, what):
            heard = ask(way, until=name)
            names = sum(line.count(name) for line in heard)
            if names != 1:
                fail(f"{way} with the focus on {what} showed {name} again (the status line reads "
                     f"{program.status()!r}), and Orca said {heard}: the name {names} times, not once")
            note(f"{way}, the focus on {what}: Orca said {heard}")

        def nothing(way):
            heard = ask(way, seconds=2.0)
            spoken = " | ".join(heard)
            if first in spoken or second in spoken or "关于" in spoken or "条信息" in spoken:
                fail(f"{way} past the end said {heard}")
            note(f"{way} past the end: Orca said {heard}")

        for what, accessible in places:
            focus(what, accessible)
            step("alt+Left", first, what)
            step("alt+Right", second, what)
            step(8, first, what)
            step(9, second, what)
        # At the last step, and at the first: nothing is shown, and no name or count is spoken.
        nothing("alt+Right")
        nothing(9)
        step("alt+Left", first, "the list")
        nothing("alt+Left")
        nothing(8)

        program.close(press)
        note("closed, nothing left in the runtime directory")
    finally:
        program.end()


def main():
    return desktop.run_script(inside, "history-orca",
                              "going back and forward did not sound to a screen reader user as it should (above)",
                              start=screen_reader.start_speaking)


if __name__ == "__main__":
    sys.exit(main())
