#!/usr/bin/python3
"""Types Chinese into the running program through a real input method, as a user does.

    input_methods.py ibus|fcitx5 PROGRAM

Starts a private desktop (desktop.py), the input method on it with a configuration of its own
(IBus with libpinyin, or fcitx5 with its pinyin engine) and the program with that input method's
Qt module, then types pinyin as X key events into the category box and the search box and reads
the result from outside: the texts and the list over AT-SPI, the message boxes that are open, and
each count the status line reports (raised as a notification, so it can be counted). It checks
that

- letters being composed, and Backspace and Esc inside a composition, start no search;
- a commit that finds nothing searches once and asks once, after the commit, and the whole table
  comes back when the box is closed;
- a commit that the category box completes to an item searches once, for the item;
- a commit that finds rows searches once;
- text committed into the search box is searched by the 搜索 button;
- each commit into the search box is offered the names it matches in one popup, none while
  letters are being composed (the input method's own candidates stay in sight), and no search
  starts.

Where the input method cannot be started, the test fails and says why.
"""

import os
import sqlite3
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import fail, note, settle, wait_for  # noqa: E402

NO_RESULT = "对不起没有找到相关信息！请重新输入关键词"
FCITX_PROFILE = """[Groups/0]
Name=Default
Default Layout=us
DefaultIM=pinyin

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=pinyin
Layout=

[GroupOrder]
0=Default
"""
QT_MODULES = {"ibus": "ibus", "fcitx5": "fcitx"}


def start_ibus(session):
    for tool in ("ibus-daemon", "ibus"):
        if subprocess.call(["which", tool], stdout=subprocess.DEVNULL) != 0:
            fail(f"IBus cannot be started: {tool} is not installed (packages ibus ibus-libpinyin)")
    if not os.path.exists("/usr/share/ibus/component/libpinyin.xml"):
        fail("IBus has no libpinyin engine (package ibus-libpinyin)")
    log = open(os.path.join(session.root, "ibus.log"), "wb")
    daemon = session.start(["ibus-daemon", "--xim", "--replace", "--panel=disable",
                            "--config=/usr/libexec/ibus-memconf"], stdout=log, stderr=subprocess.STDOUT)

    def engine_set():
        # `ibus engine NAME` answers with status 1 even when it switched; reading back tells.
        subprocess.call(["ibus", "engine", "libpinyin"], env=session.env, stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL, timeout=desktop.PATIENCE_SECONDS)
        result = subprocess.run(["ibus", "engine"], env=session.env, capture_output=True,
                                timeout=desktop.PATIENCE_SECONDS)
        return result.stdout.decode().strip() == "libpinyin"

    wait_for("IBus answering with its libpinyin engine", engine_set, process=daemon)
    note("IBus started, engine libpinyin")


def start_fcitx5(session):
    if subprocess.call(["which", "fcitx5"], stdout=subprocess.DEVNULL) != 0:
        fail("fcitx5 cannot be started: it is not installed (packages fcitx5 fcitx5-chinese-addons "
             "fcitx5-frontend-qt6)")
    profile = os.path.join(session.env["XDG_CONFIG_HOME"], "fcitx5")
    os.makedirs(profile, exist_ok=True)
    with open(os.path.join(profile, "profile"), "w") as out:
        out.write(FCITX_PROFILE)
    log = open(os.path.join(session.root, "fcitx5.log"), "wb")
    daemon = session.start(["fcitx5", "--replace"], stdout=log, stderr=subprocess.STDOUT)

    def answering():
        result = subprocess.run(["fcitx5-remote"], env=session.env, capture_output=True)
        return result.returncode == 0 and result.stdout.strip() in (b"0", b"1", b"2")

    wait_for("fcitx5 answering", answering, process=daemon)
    note("fcitx5 started, pinyin in its profile")


def switch_on(method):
    """fcitx5 starts every new input context in its keyboard layout; a user switches pinyin on
    (Ctrl+Space), as `fcitx5-remote -o` does. IBus's libpinyin starts in Chinese."""
    if method != "fcitx5":
        return
    seen = []

    def pinyin_on():
        # Asked again until it holds: a switch that reaches fcitx5 between the focus leaving the
        # field and coming back (a loaded machine stretches that moment) switches nothing.
        subprocess.run(["fcitx5-remote", "-o"], check=True, timeout=desktop.PATIENCE_SECONDS)
        state = subprocess.run(["fcitx5-remote"], capture_output=True,
                               timeout=desktop.PATIENCE_SECONDS).stdout.strip()
        seen.append(state.decode(errors="replace"))
        return state == b"2"

    try:
        wait_for("fcitx5's pinyin switched on", pinyin_on)
    except desktop.Failure as failure:
        raise desktop.Failure(f"{failure} (its states, latest last: {seen[-5:]}; 0 no focused "
                              f"field, 1 keyboard layout)") from None


class Collection:
    """What the working copy holds, read apart from the program."""

    def __init__(self, path):
        self.connection = sqlite3.connect(f"file:{path}?mode=ro&immutable=1", uri=True)
        self.total = self.connection.execute("SELECT count(*) FROM data").fetchone()[0]

    def found(self, keyword):
        pattern = f"%{keyword}%"
        return self.connection.execute("SELECT count(*) FROM data WHERE 标题 LIKE ? OR 内容 LIKE ?",
                                       (pattern, pattern)).fetchone()[0]


def inside(method, program_path):
    import pyatspi

    press = desktop.keys()
    program = desktop.Program(program_path, {"QT_IM_MODULE": QT_MODULES[method]})
    try:
        collection = Collection(os.path.join(program.runtime, "_.dll"))
        first_status = program.status()
        program.focus_window(press)

        def into_categories():
            combo = desktop.find(program.frame, pyatspi.ROLE_COMBO_BOX)
            edit = desktop.find(combo, pyatspi.ROLE_TEXT)
            if edit is None or not edit.queryComponent().grabFocus():
                fail("the category box's edit field does not take the focus")
            settle(0.3)
            switch_on(method)
            # Its whole text selected, so that what is typed replaces it.
            press("Control_L+a")

        def outcome(what, heard_before=None):
            """The boxes open once what the keys started has run: the first count reported when a
            search is expected (heard_before counts those before), then a moment for any other."""
            if heard_before is not None:
                def reported():
                    program.pump()
                    return len(program.notices) > heard_before
                try:
                    wait_for(f"count reported after {what}", reported)
                except desktop.Failure as failure:
                    raise desktop.Failure(f"{failure}: the category box holds {program.category_text()!r}, the "
                                          f"status line reads {program.status()[:60]!r}, boxes open "
                                          f"{program.boxes()}") from None
            settle(1.5)
            program.pump()
            boxes = program.boxes()
            if len(boxes) > 1:
                fail(f"{what}: {len(boxes)} message boxes open at once; the status line reads "
                     f"{program.status()[:60]!r}...")
            return boxes

        def expect_searched(what, keyword, heard_before, found, boxes):
            status = f"关于{keyword}的信息,共搜索到{found}条"
            if program.status() != status:
                fail(f"{what}: the status line reads {program.status()[:80]!r}, expected {status!r}")
            heard = program.notices[heard_before:]
            if heard != [status]:
                fail(f"{what}: the counts reported were {[line[:60] for line in heard]}, expected one: {status!r}")
            if program.text_of(program.search_box()) != keyword:
                fail(f"{what}: the search box holds {program.text_of(program.search_box())!r}, not {keyword!r}")
            if boxes != ([NO_RESULT] if found == 0 else []):
                fail(f"{what}: the message boxes open are {boxes}")

        # Composing: pinyin letters and pre-edit text are no change of the text.
        into_categories()
        heard = len(program.notices)
        for keys, what in ((("b", "u"), "letters being composed"), (("BackSpace",), "Backspace inside a composition"),
                           (("Escape",), "Esc inside a composition")):
            press(*keys)
            boxes = outcome(what)
            if boxes or program.notices[heard:] or program.status() != first_status:
                fail(f"{what} started a search: status {program.status()!r}, boxes {boxes}, "
                     f"counts {program.notices[heard:]}")
        note("composing, Backspace and Esc in a composition: no search")

        # A commit that finds nothing: one search, one box, after the commit.
        into_categories()
        heard = len(program.notices)
        desktop.type_text(press, "buqi ")
        boxes = outcome("a commit that finds nothing", heard)
        committed = program.category_text()
        if not committed or committed.isascii():
            fail(f"the input method committed {committed!r} for buqi")
        if collection.found(committed) != 0:
            fail(f"the commit {committed!r} finds rows in this collection: the case needs one that finds none")
        expect_searched(f"the commit {committed}", committed, heard, 0, boxes)
        press("Return")
        settle(1.0)
        program.pump()
        if program.boxes():
            fail(f"the box is still open after Enter: {program.boxes()}")
        if program.rows() != collection.total:
            fail(f"after the fruitless search the list holds {program.rows()} rows, not the whole table's "
                 f"{collection.total}")
        if program.notices[heard + 1:]:
            fail(f"closing the box reported {program.notices[heard + 1:]}")
        note(f"the commit {committed} (finds nothing): one search, one box, then the whole table")

        # A commit the category box completes to an item (产 to 产后), and one that is an item
        # itself: one search each, for the item.
        for pinyin, item, what in (("chan", "产后", "a commit that completes to an item"),
                                   ("buxue", "补血", "a commit that finds rows")):
            into_categories()
            heard = len(program.notices)
            desktop.type_text(press, pinyin + " ")
            boxes = outcome(what, heard)
            if program.category_text() != item:
                fail(f"{pinyin} committed into the selected prompt left {program.category_text()!r}, "
                     f"expected the item {item}")
            expect_searched(f"{what} ({item})", item, heard, collection.found(item), boxes)
            note(f"{what}: {pinyin} gave {item}, searched once")

        # The search box, a plain edit: a click empties it, the commit is searched by 搜索.
        box = program.search_box()
        press.click(*program.centre_of(box))
        settle(0.3)
        switch_on(method)
        heard = len(program.notices)
        desktop.type_text(press, "danggui ")
        settle(1.0)
        program.pump()
        if program.text_of(box) != "当归":
            fail(f"danggui typed into the search box left {program.text_of(box)!r}, not 当归")
        if program.notices[heard:] or program.boxes():
            fail("typing into the search box started a search")
        popups = len(desktop.shown_windows(press.screen, program.process.pid))
        offered = program.suggestions()
        if not offered or "当归补血饮" not in offered:
            fail(f"the commit 当归 offered {offered}, not 当归补血饮")
        # With the names on show, letters being composed close them; the commit shows them again.
        desktop.type_text(press, "buxue")
        settle(1.0)
        if program.suggestions() is not None:
            fail(f"the names stayed on show while buxue was being composed: {program.suggestions()}")
        if program.text_of(box) != "当归":
            fail(f"composing buxue changed the search box to {program.text_of(box)!r}")
        press("space")
        settle(1.0)
        program.pump()
        if program.text_of(box) != "当归补血":
            fail(f"buxue committed into the search box after 当归 left {program.text_of(box)!r}, not 当归补血")
        if program.suggestions() != ["当归补血饮"]:
            fail(f"the commit 当归补血 offered {program.suggestions()}, not 当归补血饮 alone")
        shown = len(desktop.shown_windows(press.screen, program.process.pid))
        if shown != popups:
            fail(f"the program shows {shown} windows after the second commit, {popups} after the first: "
                 f"one popup, shown again, was expected")
        if program.notices[heard:] or program.boxes():
            fail("committing into the search box with the names on show started a search")
        press("Escape")
        settle(0.5)
        if program.suggestions() is not None or program.text_of(box) != "当归补血":
            fail(f"Esc left the names {program.suggestions()} and the box {program.text_of(box)!r}")
        note("the search box: 当归 and 补血 committed, each offered 当归补血饮 in one popup, none while composing")
        # Back to 当归 for the search below.
        press("BackSpace", "BackSpace")
        settle(0.5)
        press("Escape")
        settle(0.5)
        if program.text_of(box) != "当归":
            fail(f"two Backspaces left {program.text_of(box)!r} in the search box")
        press.click(*program.centre_of(program.control(pyatspi.ROLE_PUSH_BUTTON, "搜索")))
        boxes = outcome("搜索 after typing into the search box", heard)
        found = collection.found("当归")
        expect_searched("搜索 for 当归", "当归", heard, found, boxes)
        if program.rows() != found:
            fail(f"the list holds {program.rows()} rows after the search for 当归, expected {found}")
        note(f"the search box: 当归 committed, 搜索 found {found}")

        program.close(press)
        note("closed, nothing left in the runtime directory")
    finally:
        program.end()


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "--inside":
        return desktop.main_inside(lambda: inside(sys.argv[2], sys.argv[3]))
    if len(sys.argv) != 3 or sys.argv[1] not in QT_MODULES:
        return desktop.usage()
    method, program_path = sys.argv[1], os.path.abspath(sys.argv[2])

    return desktop.outside(method, f"typing through {method} did not work as a user expects (above)", method, program_path,
                           start=lambda session: (start_ibus if method == "ibus" else start_fcitx5)(session) or ())


if __name__ == "__main__":
    sys.exit(main())
