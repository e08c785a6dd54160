#!/usr/bin/python3
"""A key held down on the longest keyword the search box takes: the window keeps up.

    held_key.py PROGRAM

The program runs on a private X display (desktop.py) whose keyboard repeats a held key 30 times
a second after a quarter of a second, as a desktop's does. The longest keyword is read from the
program itself: a text far longer is pasted and refused, and the message says the limit. A text
of exactly that length is then pasted (Ctrl+V, the clipboard held by xclip), and Backspace is
pressed at the key-repeat rate, each press timed, then held down and repeated by the X server.

Everything is measured from outside. A repaint is the DAMAGE extension's report of the program
drawing the search box's width or more into its window (the cursor's blink draws a sliver); the
program's work is its CPU time from /proc. It checks that

- every key is answered by a repaint, and none takes longer than FREEZE_SECONDS, a guard
  against a freeze, not a measure of speed (bench/held-key.py measures that);
- the work a key costs, on average over the keys, fits in one frame (1/60 s), so that the window
  keeps up with the repeat on any machine no slower than a third of this one;
- the held key is answered as it repeats: the box lost one character for every repeat, and the
  last repaint comes within FREEZE_SECONDS of the release.

A sanitizer build does everything four to five times slower; there the frame and the guard are
four times longer.
"""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import fail, note, wait_for  # noqa: E402

SANITIZED = "ASAN_OPTIONS" in os.environ
SLOWDOWN = 4 if SANITIZED else 1
FRAME_SECONDS = SLOWDOWN / 60
FREEZE_SECONDS = 0.5 * SLOWDOWN
REPEAT_DELAY_MS = 250
REPEAT_INTERVAL_MS = 33
PRESSES = 60
HOLD_SECONDS = 3.0
# A repaint at least this wide is one of the box's text, not of its cursor.
BOX_REPAINT_WIDTH = 50
# A text as pasted from a document: names, section marks, Latin letters, digits and blanks.
UNIT = "补气养血汤【来源】Bu qi 1号 "


def long_text(length):
    return (UNIT * (length // len(UNIT) + 1))[:length]


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Repaints:
    """The program's drawing into its window, as the X server reports it."""

    def __init__(self, pid):
        from Xlib import display as xdisplay
        from Xlib.ext import damage

        self.screen = xdisplay.Display()
        if not self.screen.has_extension("DAMAGE"):
            fail("the X server has no DAMAGE extension")
        self.screen.damage_query_version()
        windows = desktop.shown_windows(self.screen, pid)
        if len(windows) != 1:
            fail(f"the program shows {len(windows)} windows, not its one")
        windows[0].damage_create(damage.DamageReportRawRectangles)
        self.screen.sync()
        self.times = []

    def collect(self):
        while self.screen.pending_events():
            event = self.screen.next_event()
            if getattr(event, "area", None) is not None and event.area.width >= BOX_REPAINT_WIDTH:
                self.times.append(time.monotonic())

    def until(self, moment):
        while time.monotonic() < moment:
            self.collect()
            time.sleep(0.001)

    def quiet(self, seconds):
        """Collects until no repaint has come for `seconds`; the time of the last one."""
        last = time.monotonic()
        while time.monotonic() - last < seconds:
            count = len(self.times)
            self.collect()
            if len(self.times) > count:
                last = self.times[-1]
            time.sleep(0.002)
        return self.times[-1] if self.times else None


def paste(press, program, box, text):
    """Puts `text` on the clipboard and pastes it into the search box, which a click empties."""
    holder = subprocess.Popen(["xclip", "-selection", "clipboard", "-i"], stdin=subprocess.PIPE,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    holder.communicate(text.encode(), timeout=desktop.PATIENCE_SECONDS)
    press.click(*program.centre_of(box))
    press("Control_L+v")


def the_limit(press, program, box):
    """The longest keyword, as the program's refusal of a longer paste says it."""
    paste(press, program, box, long_text(1000000))
    boxes = wait_for("the message refusing a text of a million characters", program.boxes, process=program.process)
    found = re.search(r"关键词最多(\d+)个字符", boxes[0])
    if not found:
        fail(f"the refusal says no limit: {boxes}")
    press("Return")
    wait_for("the message closed", lambda: not program.boxes(), process=program.process)
    return int(found.group(1))


def timed_presses(press, repaints, pid, count, settle_seconds):
    """Backspace pressed `count` times at the key-repeat rate, each press timed to the first
    repaint after it: the answers in seconds (None for a press never repainted), and the
    program's work, in CPU seconds, over all of them."""
    from Xlib import X, XK
    from Xlib.ext import xtest

    backspace = press.screen.keysym_to_keycode(XK.string_to_keysym("BackSpace"))
    repaints.quiet(0.3)
    repaints.times.clear()
    pressed = []
    work = cpu_seconds(pid)
    start = time.monotonic()
    for index in range(count):
        repaints.until(start + index * REPEAT_INTERVAL_MS / 1000)
        xtest.fake_input(press.screen, X.KeyPress, backspace)
        xtest.fake_input(press.screen, X.KeyRelease, backspace)
        press.screen.sync()
        pressed.append(time.monotonic())
    repaints.quiet(settle_seconds)
    work = cpu_seconds(pid) - work
    answers = []
    for moment in pressed:
        after = [repaint for repaint in repaints.times if repaint >= moment]
        answers.append(after[0] - moment if after else None)
    return answers, work


def inside(program_path):
    from Xlib import X, XK
    from Xlib.ext import xtest

    press = desktop.keys()
    program = desktop.Program(program_path)
    try:
        pid = program.process.pid
        box = program.search_box()
        limit = the_limit(press, program, box)
        paste(press, program, box, long_text(limit))
        wait_for(f"the search box holding {limit} characters",
                 lambda: len(program.text_of(box)) == limit, process=program.process)
        if program.boxes():
            fail(f"a keyword at the limit was refused: {program.boxes()}")
        desktop.settle(1.0)
        repaints = Repaints(pid)

        # Pressed at the repeat rate, each press timed.
        answers, work = timed_presses(press, repaints, pid, PRESSES, FREEZE_SECONDS)
        left = len(program.text_of(box))
        unanswered = sum(answer is None for answer in answers)
        answered = sorted(answer for answer in answers if answer is not None)
        slowest = answered[-1] if answered else None
        note(f"{PRESSES} presses at {limit} characters: {work / PRESSES * 1000:.1f} ms of work a key, "
             f"answered in {answered[len(answered) // 2] * 1000:.1f} ms (median), {slowest * 1000:.1f} ms at most"
             if answered else "no repaint at all")
        if left != limit - PRESSES:
            fail(f"{PRESSES} presses left {left} of {limit} characters, not {limit - PRESSES}")
        if unanswered or slowest > FREEZE_SECONDS:
            fail(f"{unanswered} presses were never repainted, and the slowest took {slowest} s "
                 f"(the guard is {FREEZE_SECONDS} s)")
        if work / PRESSES > FRAME_SECONDS:
            fail(f"a key at {limit} characters costs {work / PRESSES * 1000:.1f} ms of work, more than a frame "
                 f"({FRAME_SECONDS * 1000:.1f} ms): a key held down outruns the window")

        # Held down: the X server repeats it.
        backspace = press.screen.keysym_to_keycode(XK.string_to_keysym("BackSpace"))
        before = left
        repaints.times.clear()
        work = cpu_seconds(pid)
        xtest.fake_input(press.screen, X.KeyPress, backspace)
        press.screen.sync()
        repaints.until(time.monotonic() + HOLD_SECONDS)
        xtest.fake_input(press.screen, X.KeyRelease, backspace)
        press.screen.sync()
        released = time.monotonic()
        last = repaints.quiet(FREEZE_SECONDS)
        work = cpu_seconds(pid) - work
        removed = before - len(program.text_of(box))
        # The first press, then a repeat every interval after the delay; the server's timers and
        # this script's may differ by one either way.
        repeats = 1 + int((HOLD_SECONDS * 1000 - REPEAT_DELAY_MS) / REPEAT_INTERVAL_MS)
        note(f"held {HOLD_SECONDS} s: {removed} characters removed (about {repeats} repeats), "
             f"{work / max(removed, 1) * 1000:.1f} ms of work a key, the last repaint "
             f"{(last - released) * 1000 if last else float('nan'):.0f} ms after the release")
        if abs(removed - repeats) > 2:
            fail(f"the held key removed {removed} characters, not one for each of about {repeats} repeats")
        if last is None or last - released > FREEZE_SECONDS:
            fail("the window was still catching up with the held key "
                 f"{FREEZE_SECONDS} s after its release")
        if work / removed > FRAME_SECONDS:
            fail(f"a repeat at {limit} characters costs {work / removed * 1000:.1f} ms of work, more than a frame")
        program.close(press)
    finally:
        program.end()


def main():
    return desktop.run_script(inside, "held-key", "a held key on the longest keyword did not keep up (above)",
                              window_manager=False,
                              server_options=["-ardelay", str(REPEAT_DELAY_MS), "-arinterval", str(REPEAT_INTERVAL_MS)])


if __name__ == "__main__":
    sys.exit(main())
