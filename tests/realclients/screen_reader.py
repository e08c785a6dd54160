#!/usr/bin/python3
"""Walks the lookup page by keys with a real screen reader running, and checks what it speaks.

    screen_reader.py PROGRAM

Starts a private desktop (desktop.py) with a window manager, a speech server of its own on ALSA's
null device (speech-dispatcher with espeak-ng) and Orca with settings of its own, then the
program. Keys go to the window as X key events; what Orca speaks is read from its debug log,
where it writes every utterance. It checks that

- Tab through the page speaks each control's name;
- a search, from the category box (Down) and from the 搜索 button (Space), speaks its count, and
  nothing claims the list has the focus while the keyboard stays where it was;
- the list can be left by the keyboard: Shift+Tab on its first row, Ctrl+Tab from any row;
- the names suggested under the search box are spoken as Down moves through them, and the search
  box again when Esc closes them.

Where the speech server or Orca cannot be started, the test fails and says why.
"""

import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import fail, note, settle, wait_for  # noqa: E402

ORCA = "/usr/bin/orca"
# What a user hears on Tab for each control of the lookup page, as Orca words it.
NAMES = ["搜索关键词", "分类查看", "方剂列表", "方剂内容", "搜索", "刷新", "复制"]
SETTINGS = {
    "general": {"enableSpeech": True, "enableBraille": False, "enableSound": False, "firstStart": False,
                "speechServerFactory": "speechdispatcherfactory"},
    "profiles": {"default": {"profile": ["Default", "default"]}},
    "pronunciations": {},
    "keybindings": {},
}


def run_orca(log):
    """Orca's own main(), with its log written line by line (its own is block-buffered and loses
    what is buffered when it is killed) and without its check for other Orcas of the user, which
    a test on a private desktop has no business with."""
    import importlib.machinery
    import importlib.util

    loader = importlib.machinery.SourceFileLoader("orca_command", ORCA)
    definition = importlib.util.spec_from_loader("orca_command", loader)
    command = importlib.util.module_from_spec(definition)
    loader.exec_module(command)
    command.otherOrcas = lambda: []
    command.setProcessName = lambda name: None
    from orca import debug

    debug.debugLevel = debug.LEVEL_INFO
    debug.eventDebugLevel = debug.LEVEL_OFF
    debug.debugFile = open(log, "w", buffering=1)
    sys.argv = [ORCA]
    return command.main()


def start_speech(session):
    """speech-dispatcher on ALSA's null device: with its default sound output on a machine with no
    sound card it hangs on the first cancel, and Orca with it."""
    for tool in ("speech-dispatcher", "spd-say"):
        if shutil.which(tool) is None:
            fail(f"the speech server cannot be started: {tool} is not installed "
                 "(packages speech-dispatcher speech-dispatcher-espeak-ng espeak-ng)")
    config = os.path.join(session.root, "speech-dispatcher")
    shutil.copytree("/etc/speech-dispatcher", config)
    with open(os.path.join(config, "speechd.conf"), "a") as out:
        out.write('\nAudioOutputMethod "alsa"\nAudioALSADevice "null"\nDefaultModule espeak-ng\n')
    socket = os.path.join(session.root, "speechd.sock")
    log = open(os.path.join(session.root, "speech-dispatcher.log"), "wb")
    server = session.start(["speech-dispatcher", "--run-single", "--timeout", "0", "--communication-method",
                            "unix_socket", "--socket-path", socket, "--config-dir", config],
                           stdout=log, stderr=subprocess.STDOUT)
    session.env["SPEECHD_ADDRESS"] = f"unix_socket:{socket}"
    wait_for("the speech server's socket", lambda: os.path.exists(socket), process=server)
    session.run(["spd-say", "--wait", "x"])
    session.run(["spd-say", "--cancel"])
    note("speech server answering (ALSA null device)")


def start_orca(session):
    if not os.path.exists(ORCA):
        fail("Orca cannot be started: it is not installed (package orca)")
    prefs = os.path.join(session.env["XDG_DATA_HOME"], "orca")
    os.makedirs(prefs, exist_ok=True)
    with open(os.path.join(prefs, "user-settings.conf"), "w") as out:
        json.dump(SETTINGS, out)
    log = os.path.join(session.root, "orca.log")
    output = open(os.path.join(session.root, "orca.out"), "wb")
    orca = session.start([sys.executable, os.path.abspath(__file__), "--orca", log], stdout=output,
                         stderr=subprocess.STDOUT)
    wait_for("Orca ready (its log says it is starting the registry)",
             lambda: os.path.exists(log) and "Starting registry" in open(log, errors="replace").read(),
             patience=60, process=orca)
    note("Orca started")
    return log


class Speech:
    """What Orca has spoken, from its log."""

    def __init__(self, log):
        self.log = log
        self.read = 0

    def spoken(self):
        with open(self.log, errors="replace") as source:
            return re.findall(r"SPEECH OUTPUT: '((?:[^'\\]|\\.)*)'", source.read())

    def after(self, keys, press, seconds=2.0, until=None):
        """What Orca speaks in answer to these keys: within `seconds`, or, given `until`, once it
        has said that (and a moment more)."""
        self.read = len(self.spoken())
        press(*keys)
        if until is not None:
            try:
                wait_for(f"Orca to say {until!r}", lambda: until in " | ".join(self.spoken()[self.read:]))
            except desktop.Failure:
                pass  # the caller says what was heard instead
        settle(seconds)
        heard = self.spoken()[self.read:]
        self.read += len(heard)
        return heard


def inside(program_path, log):
    import pyatspi

    press = desktop.keys()
    program = desktop.Program(program_path)
    speech = Speech(log)
    try:
        program.focus_window(press)
        settle(1.0)
        grid = program.control(pyatspi.ROLE_TABLE, "方剂列表")

        def focus_is_in(accessible):
            focused = program.focused()
            return focused is not None and (focused == accessible or
                                            pyatspi.findAncestor(focused, lambda a: a == accessible) is not None)

        # Round the page by Tab, leaving the list with Ctrl+Tab whenever Tab has taken the focus there.
        heard = []
        for _ in range(16):
            keys = ("Control_L+Tab",) if focus_is_in(grid) else ("Tab",)
            heard += speech.after(keys, press, 1.2)
        transcript = " | ".join(heard)
        missing = [name for name in NAMES if name not in transcript]
        if missing:
            fail(f"Tab round the page never spoke {missing}; Orca said: {transcript}")
        note("Tab spoke every control's name: " + ", ".join(NAMES))

        # Down in the category box: the first category is searched, and its count is heard.
        combo = desktop.find(program.frame, pyatspi.ROLE_COMBO_BOX)
        edit = desktop.find(combo, pyatspi.ROLE_TEXT)
        if not edit.queryComponent().grabFocus():
            fail("the category box does not take the focus")
        settle(1.0)
        speech.after((), press, 0.5)
        heard = speech.after(("Down",), press, 1.5, until="关于补气的信息")
        status = program.status()
        if not status.startswith("关于补气的信息"):
            fail(f"Down in the category box left the status line at {status!r}")
        check_search_heard("Down in the category box", heard, status)
        if not focus_is_in(combo):
            fail("after Down in the category box the focus is no longer there")

        # Space on 搜索: the keyword is searched again, and its count heard again.
        button = program.control(pyatspi.ROLE_PUSH_BUTTON, "搜索")
        if not button.queryComponent().grabFocus():
            fail("搜索 does not take the focus")
        settle(1.0)
        speech.after((), press, 0.5)
        heard = speech.after(("space",), press, 1.5, until="关于补气的信息")
        check_search_heard("Space on 搜索", heard, program.status())
        if not focus_is_in(button):
            fail("after Space on 搜索 the focus is no longer on the button")

        # The list, reached by Shift+Tab from 复制, which follows it in the tab order, as a keyboard
        # user reaches it. The row heard is the search's, not the one the list held before it.
        copy = program.control(pyatspi.ROLE_PUSH_BUTTON, "复制")

        def into_list():
            if not copy.queryComponent().grabFocus():
                fail("复制 does not take the focus")
            settle(1.0)
            heard = speech.after(("Shift_L+Tab",), press, 1.5)
            if not focus_is_in(grid):
                fail(f"Shift+Tab from 复制 did not reach the list; Orca said {heard}")
            return heard

        table = grid.queryTable()
        first = table.getAccessibleAt(0, 0)
        heard = into_list()
        rows = len(found_titles(program, "补气"))
        if f"table with {rows} row{'' if rows == 1 else 's'}" not in " | ".join(heard):
            fail(f"entering the list of 补气 did not speak its {rows} rows; Orca said {heard}")
        note(f"Tab into the list of 补气: Orca said {heard}")
        heard = speech.after(("Home",), press, 1.5)
        if not focus_is_in(grid):
            fail("the list lost the focus on Home")
        heard = speech.after(("Shift_L+Tab",), press, 1.5)
        if focus_is_in(grid):
            fail(f"Shift+Tab on the list's first row ({first.name}) did not leave the list; Orca said {heard}")
        note(f"Shift+Tab on the first row left the list; Orca said {heard}")
        # The whole table again, then Ctrl+Tab from its third row.
        button = program.control(pyatspi.ROLE_PUSH_BUTTON, "刷新")
        if not button.queryComponent().grabFocus():
            fail("刷新 does not take the focus")
        settle(1.0)
        speech.after(("space",), press, 1.5)
        into_list()
        third = table.getAccessibleAt(2, 0).name
        heard = speech.after(("Down", "Down"), press, 1.5, until=third)
        if third not in " | ".join(heard):
            fail(f"Down, Down in the list did not speak its third row {third!r}; Orca said {heard}")
        heard = speech.after(("Control_L+Tab",), press, 1.5)
        if focus_is_in(grid):
            fail(f"Ctrl+Tab on the list's third row did not leave the list; Orca said {heard}")
        note(f"Ctrl+Tab from the third row left the list; Orca said {heard}")

        # The names suggested for pinyin typed into the search box (a click empties it), heard
        # one by one as Down moves through them, then the box again once Esc has closed them.
        press.click(*program.centre_of(program.search_box()))
        settle(1.0)
        speech.after((), press, 0.5)
        desktop.type_text(press, "bu")
        settle(1.0)
        names = program.suggestions()
        if not names or len(names) < 2:
            fail(f"bu typed into the search box suggested {names}")
        heard = speech.after(("Down",), press, 1.5, until=names[0])
        if names[0] not in " | ".join(heard):
            fail(f"Down into the suggestions did not speak the first, {names[0]!r}; Orca said {heard}")
        heard = speech.after(("Down",), press, 1.5, until=names[1])
        if names[1] not in " | ".join(heard):
            fail(f"Down in the suggestions did not speak the second, {names[1]!r}; Orca said {heard}")
        note(f"Down, Down through the suggestions for bu: Orca said {heard}")
        heard = speech.after(("Escape",), press, 1.5, until="搜索关键词")
        if program.suggestions() is not None:
            fail("Esc did not close the suggestions")
        if "搜索关键词" not in " | ".join(heard):
            fail(f"closing the suggestions did not speak the search box again; Orca said {heard}")
        if program.text_of(program.search_box()) != "bu":
            fail(f"Esc left {program.text_of(program.search_box())!r} in the search box, not bu")
        note(f"Esc closed the suggestions; Orca said {heard}")

        program.close(press)
        note("closed, nothing left in the runtime directory")
    finally:
        program.end()


def found_titles(program, keyword):
    """The 标题 a search for `keyword` lists, in order, read from the working copy by SQLite
    itself."""
    path = os.path.join(program.runtime, "_.dll")
    with sqlite3.connect(f"file:{path}?mode=ro&immutable=1", uri=True) as connection:
        pattern = f"%{keyword}%"
        return [title for (title,) in connection.execute(
            "SELECT 标题 FROM data WHERE 标题 LIKE ? OR 内容 LIKE ?", (pattern, pattern))]


def check_search_heard(what, heard, status):
    transcript = " | ".join(heard)
    if status not in transcript:
        fail(f"{what}: the count {status!r} was not spoken; Orca said: {transcript}")
    if "方剂列表" in transcript or "table" in transcript:
        fail(f"{what}: Orca announced the list, which does not have the focus: {transcript}")
    note(f"{what}: Orca said {transcript}")


def start_speaking(session):
    """The speech server and Orca on the session; the argument the inside half reads Orca's log by."""
    start_speech(session)
    return (start_orca(session),)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--orca":
        return run_orca(sys.argv[2])
    return desktop.run_script(inside, "orca", "the program did not sound to a screen reader user as it should (above)",
                              start=start_speaking)


if __name__ == "__main__":
    sys.exit(main())
