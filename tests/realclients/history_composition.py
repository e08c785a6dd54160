#!/usr/bin/python3
"""Goes back and forward while a real input method is composing, and checks that what it composes
never becomes part of a step.

    history_composition.py ibus|fcitx5 PROGRAM

The desktop and the input method of input_methods.py (IBus with libpinyin, or fcitx5 with its
pinyin engine). Three prescriptions are read, in the whole table, in a category committed through
the input method (补血) and among the rows a committed keyword finds (当归); then, with pinyin
being composed in the category box and in the search box, the mouse's back and forward buttons
(8 and 9, which no input method sees) and Alt+Left (which goes to the input method first) are
pressed. It checks that

- a step shown while letters are being composed puts its own text into the boxes, is told once,
  and no search runs then or later for what was being composed;
- Alt+Left in a composition either stays the input method's (nothing is shown, nothing searched)
  or shows the step before, and nothing else;
- a click after that is a step of the list shown, which going back and forward shows again.

Where the input method cannot be started, the test fails and says why.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
import input_methods  # noqa: E402
from desktop import fail, note, settle, wait_for  # noqa: E402

# How long a late commit of the composition would take to arrive and be searched: well past the
# input method's answer to a key.
LATE_SECONDS = 2.5


def xdotool(*arguments):
    subprocess.run(["xdotool", *map(str, arguments)], check=True, timeout=desktop.PATIENCE_SECONDS)


def inside(method, program_path):
    import pyatspi

    press = desktop.keys()
    program = desktop.Program(program_path, {"QT_IM_MODULE": input_methods.QT_MODULES[method]})
    try:
        program.focus_window(press)
        grid = program.control(pyatspi.ROLE_TABLE, "方剂列表")
        detail = program.control(pyatspi.ROLE_TEXT, "方剂内容")
        combo = desktop.find(program.frame, pyatspi.ROLE_COMBO_BOX)
        category_edit = desktop.find(combo, pyatspi.ROLE_TEXT)
        table = grid.queryTable()

        def shown():
            rows = table.getSelectedRows()
            return {"status": program.status(), "search box": program.text_of(program.search_box()),
                    "category box": program.category_text(), "rows": program.rows(),
                    "row current": rows[0] if len(rows) == 1 else None, "detail": program.text_of(detail)}

        def read(row):
            cell = table.getAccessibleAt(row, 0)
            before = program.text_of(detail)
            press.click(*program.centre_of(cell))
            wait_for(f"the detail box to show {cell.name}", lambda: program.text_of(detail) != before or
                     program.text_of(detail).startswith(cell.name[:2]))
            settle(0.5)
            return shown()

        def into_categories(replacing=True):
            if not category_edit.queryComponent().grabFocus():
                fail("the category box's edit field does not take the focus")
            settle(0.3)
            input_methods.switch_on(method)
            if replacing:
                press("Control_L+a")
            else:
                press("End")

        def counted(what, heard, expected):
            settle(LATE_SECONDS)
            program.pump()
            counts = [text for text in program.notices[heard:] if text.startswith(("关于", "共"))]
            if counts != expected:
                fail(f"{what}: the counts reported were {counts}, expected {expected}")
            if program.boxes():
                fail(f"{what}: a message box is open: {program.boxes()}")

        steps = [read(2)]
        into_categories()
        heard = len(program.notices)
        desktop.type_text(press, "buxue ")
        wait_for("the category 补血 searched", lambda: program.status().startswith("关于补血的信息"))
        counted("补血 committed into the category box", heard, [program.status()])
        steps.append(read(1))
        box = program.search_box()
        press.click(*program.centre_of(box))
        settle(0.3)
        input_methods.switch_on(method)
        desktop.type_text(press, "danggui ")
        wait_for("当归 committed into the search box", lambda: program.text_of(box) == "当归")
        settle(0.5)
        if program.suggestions() is not None:
            press("Escape")
            settle(0.5)
        press.click(*program.centre_of(program.control(pyatspi.ROLE_PUSH_BUTTON, "搜索")))
        wait_for("当归 searched", lambda: program.status().startswith("关于当归的信息"))
        steps.append(read(0))
        note(f"read three prescriptions, the last among the rows holding 当归: {steps[-1]['status']}")

        def expect(index, what, heard, compare):
            wanted = steps[index]
            try:
                wait_for(f"{what} to show the step again", lambda: program.status() == wanted["status"])
            except desktop.Failure as failure:
                program.pump()
                raise desktop.Failure(f"{failure}: the status line reads {program.status()!r}, the boxes hold "
                                      f"{program.text_of(program.search_box())!r} and {program.category_text()!r}, "
                                      f"told {program.notices[heard:]}") from None
            counted(what, heard, [wanted["status"]])
            now = shown()
            for key in compare:
                if now[key] != wanted[key]:
                    fail(f"{what}: the {key} shows {now[key]!r}, after the click it showed {wanted[key]!r}")
            note(f"{what}: the step shown again, told once, nothing searched for the composition")

        def button(number):
            x, y = program.centre_of(detail)
            xdotool("mousemove", x, y, "click", number)

        # Pinyin composed in the category box, then the back button: the category step.
        into_categories()
        desktop.type_text(press, "bu")
        settle(1.0)
        if program.category_text() == "补血" or program.status() != steps[2]["status"]:
            fail(f"bu being composed changed the category box to {program.category_text()!r} or the status "
                 f"line to {program.status()!r}")
        heard = len(program.notices)
        button(8)
        expect(1, "the back button while bu is composed in the category box", heard,
               ["search box", "category box", "rows", "row current", "detail"])
        # Forward while composing after 补血 there: the keyword's step, which leaves the category box
        # and what is composed in it alone; that is searched neither then nor when given up.
        into_categories(replacing=False)
        desktop.type_text(press, "xue")
        settle(1.0)
        heard = len(program.notices)
        button(9)
        expect(2, "the forward button while xue is composed in the category box", heard,
               ["search box", "rows", "row current", "detail"])
        if program.category_text() != "补血":
            fail(f"the category box holds {program.category_text()!r} after the keyword's step, not 补血")
        if program.category_text() != "补血":
            fail(f"the category box holds {program.category_text()!r} after the keyword's step, not 补血")
        # Back to the category, with xue still composed in its box: the box takes the category
        # again, and what was composed goes with the text it was composed into.
        heard = len(program.notices)
        button(8)
        expect(1, "the back button while xue is still composed in the category box", heard,
               ["search box", "category box", "rows", "row current", "detail"])

        # Pinyin composed in the search box (a click empties it), then Alt+Left, which the input
        # method sees first.
        press.click(*program.centre_of(box))
        settle(0.3)
        input_methods.switch_on(method)
        desktop.type_text(press, "dang")
        settle(1.0)
        heard = len(program.notices)
        xdotool("key", "alt+Left")
        settle(1.0)
        program.pump()
        if program.status() == steps[1]["status"]:
            counted("Alt+Left kept by the input method", heard, [])
            if program.text_of(box) != "":
                fail(f"Alt+Left in a composition left {program.text_of(box)!r} in the search box")
            note(f"Alt+Left while dang is composed stayed {method}'s: nothing shown, nothing searched")
            heard = len(program.notices)
            button(8)
        expect(0, "the step back with dang composed in the search box", heard, ["rows", "row current", "detail"])
        if program.text_of(box) != "":
            fail(f"the whole table's step left {program.text_of(box)!r} in the search box, emptied by the click")

        # A click now is a step of the list shown, and drops the two forward of it.
        clicked = read(4)
        if clicked["status"] != steps[0]["status"]:
            fail(f"the click after the composition is a step of {clicked['status']!r}")
        steps.append(clicked)
        heard = len(program.notices)
        button(9)
        counted("forward from the new click", heard, [])
        button(8)
        expect(0, "back from the new click", heard, ["rows", "row current", "detail"])
        heard = len(program.notices)
        button(9)
        expect(3, "forward to the new click", heard, ["rows", "row current", "detail"])

        program.close(press)
        note("closed, nothing left in the runtime directory")
    finally:
        program.end()


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "--inside":
        return desktop.main_inside(lambda: inside(sys.argv[2], sys.argv[3]))
    if len(sys.argv) != 3 or sys.argv[1] not in input_methods.QT_MODULES:
        return desktop.usage()
    method, program_path = sys.argv[1], os.path.abspath(sys.argv[2])

    return desktop.outside(
        f"history-{method}", f"going back and forward while {method} composes did not work as a user expects (above)",
        method, program_path,
        start=lambda session: (input_methods.start_ibus if method == "ibus" else input_methods.start_fcitx5)(session) or ())


if __name__ == "__main__":
    sys.exit(main())
