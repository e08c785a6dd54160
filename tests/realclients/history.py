#!/usr/bin/python3
"""Goes back and forward through what was read with the keys and the mouse's buttons a user has.

    history.py PROGRAM

Starts a private desktop (desktop.py) with a window manager and the program, reads five
prescriptions as a user does (clicks in the list after the start-up's listing, after a category
picked, after a keyword searched, after a fruitless search and after 刷新), then goes back and
forward with xdotool: Alt+Left and Alt+Right, and the mouse's buttons 8 and 9 (back and forward),
the pointer over one control or another. What the window shows is read over AT-SPI. It checks that

- each step shows what the window showed right after its click: the status line, the search box
  (and the category box for a category), the list's rows, the row current and the detail box;
- each step is told once on the status line and once by its prescription's name, and opens no box;
- at the first step and at the last the keys and buttons change nothing and say nothing;
- a click after going back drops the steps forward of it;
- a button pressed over the list moves neither the row current nor the keyboard focus.
"""

import os
import sqlite3
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import fail, note, settle, wait_for  # noqa: E402

NO_RESULT = "对不起没有找到相关信息！请重新输入关键词"
# The keys and buttons, as xdotool names them.
BACK_KEY, FORWARD_KEY = "alt+Left", "alt+Right"
BACK_BUTTON, FORWARD_BUTTON = 8, 9


def xdotool(*arguments):
    subprocess.run(["xdotool", *map(str, arguments)], check=True, timeout=desktop.PATIENCE_SECONDS)


def laid_out(content):
    """The detail box's text for a stored 内容: a line before every 【, no #."""
    return (content or "").replace("【", "\n【").replace("#", "").replace("\r\n", "\n").replace("\r", "\n")


class Page:
    """The lookup page as a screen reader reads it."""

    def __init__(self, program):
        import pyatspi

        self.program = program
        self.grid = program.control(pyatspi.ROLE_TABLE, "方剂列表")
        self.detail = program.control(pyatspi.ROLE_TEXT, "方剂内容")

    def current_row(self):
        rows = self.grid.queryTable().getSelectedRows()
        return rows[0] if len(rows) == 1 else None

    def cell(self, row):
        return self.grid.queryTable().getAccessibleAt(row, 0)

    def shown(self):
        """What a step shows."""
        row = self.current_row()
        return {
            "status": self.program.status(),
            "search box": self.program.text_of(self.program.search_box()),
            "category box": self.program.category_text(),
            "rows": self.program.rows(),
            "row current": row,
            "name": self.cell(row).name if row is not None else None,
            "detail": self.program.text_of(self.detail),
        }


def inside(program_path):
    import pyatspi

    press = desktop.keys()
    program = desktop.Program(program_path)
    try:
        path = os.path.join(program.runtime, "_.dll")
        with sqlite3.connect(f"file:{path}?mode=ro&immutable=1", uri=True) as connection:
            texts = dict(connection.execute("SELECT 标题, 内容 FROM data"))
        program.focus_window(press)
        page = Page(program)

        def click_row(row):
            cell = page.cell(row)
            press.click(*program.centre_of(cell))
            wait_for(f"the detail box to show {cell.name}", lambda: page.detail and
                     program.text_of(page.detail) == laid_out(texts[cell.name]))
            settle(0.5)
            return page.shown()

        def await_status(what, probe):
            wait_for(what, lambda: probe(program.status()))
            settle(0.5)

        def close_box():
            wait_for("the message box", lambda: program.boxes() == [NO_RESULT])
            press("Return")
            wait_for("the message box to close", lambda: not program.boxes())
            settle(0.5)

        steps = [click_row(2)]
        note(f"read {steps[-1]['name']} in the whole table listed at the start")

        combo = desktop.find(program.frame, pyatspi.ROLE_COMBO_BOX)
        if not desktop.find(combo, pyatspi.ROLE_TEXT).queryComponent().grabFocus():
            fail("the category box does not take the focus")
        settle(0.5)
        press("Down", "Down")
        await_status("the category 补血 searched", lambda status: status.startswith("关于补血的信息"))
        steps.append(click_row(1))
        note(f"read {steps[-1]['name']} in the category 补血")

        def search(keyword):
            press.click(*program.centre_of(program.search_box()))
            desktop.type_text(press, keyword)
            settle(0.5)
            if program.suggestions() is not None:
                press("Escape")
            press.click(*program.centre_of(program.control(pyatspi.ROLE_PUSH_BUTTON, "搜索")))

        search("example")
        await_status("the keyword searched", lambda status: status.startswith("关于example的信息"))
        steps.append(click_row(3))
        note(f"read {steps[-1]['name']} among the rows holding example")

        search("zzz")
        close_box()
        steps.append(click_row(5))
        note(f"read {steps[-1]['name']} in the whole table after a fruitless search")

        press.click(*program.centre_of(program.control(pyatspi.ROLE_PUSH_BUTTON, "刷新")))
        await_status("the whole table listed again", lambda status: status.startswith("共"))
        steps.append(click_row(4))
        note(f"read {steps[-1]['name']} after 刷新")
        kinds = ["the whole table at the start", "the category 补血", "the keyword example",
                 "the fruitless search zzz", "刷新"]

        def ask(way, over=None):
            if isinstance(way, int):
                x, y = program.centre_of(over if over is not None else page.detail)
                xdotool("mousemove", x, y, "click", way)
            else:
                xdotool("key", way)

        def expect(index, way, over=None):
            """One step to steps[index]: shown as it was, told once, no box."""
            program.pump()
            heard = len(program.notices)
            wanted = steps[index]
            # With the focus in the list, its row made current is announced instead of the name.
            in_list = program.focused() == page.grid
            ask(way, over)
            await_status(f"{kinds[index]} shown again", lambda status: status == wanted["status"])
            program.pump(0.5)
            now = page.shown()
            for key, value in wanted.items():
                if key == "category box" and index != 1:
                    continue
                if key == "search box" and index in (0, 4):
                    continue
                if now[key] != value:
                    fail(f"{way} to {kinds[index]}: the {key} shows {now[key]!r}, after the click it showed "
                         f"{value!r}")
            told = program.notices[heard:]
            if told != [wanted["status"]] + ([] if in_list else [wanted["name"]]):
                fail(f"{way} to {kinds[index]} was told {told}, expected the status line and then "
                     f"{'nothing, the list having the focus' if in_list else wanted['name']}")
            if program.boxes():
                fail(f"{way} to {kinds[index]} opened {program.boxes()}")
            note(f"{way}: {kinds[index]} shown again, {wanted['name']}, told {told}"
                 f"{', the list having the focus' if in_list else ''}")

        def expect_nothing(way, over=None):
            program.pump()
            heard = len(program.notices)
            before = page.shown()
            ask(way, over)
            settle(1.5)
            program.pump()
            if page.shown() != before or program.notices[heard:] or program.boxes():
                fail(f"{way} past the end changed {before} to {page.shown()}, told {program.notices[heard:]}, "
                     f"boxes {program.boxes()}")
            note(f"{way} past the end: nothing")

        # Back to the first, by keys and by buttons with the pointer over different controls.
        search_box = program.search_box()
        expect(3, BACK_KEY)
        expect(2, BACK_BUTTON, page.detail)
        expect(1, BACK_KEY)
        # Over a row of the list: the step's row is made current, not the one under the pointer.
        search_box.queryComponent().grabFocus()
        settle(0.5)
        expect(0, BACK_BUTTON, page.cell(5))
        if program.focused() is None or program.focused().name != "搜索关键词":
            fail(f"the back button over the list took the focus from the search box to {program.focused()}")
        expect_nothing(BACK_KEY)
        expect_nothing(BACK_BUTTON, page.cell(1))
        # And forward to the last.
        expect(1, FORWARD_BUTTON, program.search_box())
        expect(2, FORWARD_KEY)
        expect(3, FORWARD_BUTTON, page.grid)
        expect(4, FORWARD_KEY)
        expect_nothing(FORWARD_KEY)
        expect_nothing(FORWARD_BUTTON)

        # Back twice, and a new click there drops the two steps forward of it.
        expect(3, BACK_KEY)
        expect(2, BACK_BUTTON)
        steps.append(click_row(0))
        kinds.append("a new click after going back")
        expect_nothing(FORWARD_KEY)
        expect_nothing(FORWARD_BUTTON)
        expect(2, BACK_KEY)
        expect(5, FORWARD_BUTTON)

        program.close(press)
        note("closed, nothing left in the runtime directory")
    finally:
        program.end()


def main():
    return desktop.run_script(inside, "history", "going back and forward did not work as a user expects (above)")


if __name__ == "__main__":
    sys.exit(main())
