#!/usr/bin/python3
"""What a key costs in the search box against the keyword's length, measured from outside.

    held-key.py PROGRAM [--tsv]

The program runs on a private X display (tests/realclients/desktop.py), started as a user starts
it. For each length, from a keyword of ten characters (the floor) to the longest the program
takes (read from its own refusal of a longer paste), a text of that length is pasted into the
search box and Backspace pressed PRESSES times at the key-repeat rate, 30 a second, through XTEST.
Each press is timed to the first repaint of the box the X server reports after it (DAMAGE), and
the program's CPU time over the presses is read from /proc. Printed per length: the median and
the 90th percentile of key to repaint, the work (CPU time) a key costs, and that work as a ratio
to the floor's, measured in the same run. With --tsv, one tab-separated line per length.
"""

import os
import statistics
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "realclients"))
import desktop  # noqa: E402
import held_key  # noqa: E402
from desktop import fail, wait_for  # noqa: E402

PRESSES = 90
FLOOR = 10
FRACTIONS = (0.1, 0.25, 0.5, 0.75, 1.0)


def measure(press, program, box, repaints, length):
    held_key.paste(press, program, box, held_key.long_text(length + PRESSES))
    wait_for(f"the search box holding {length + PRESSES} characters",
             lambda: len(program.text_of(box)) == length + PRESSES, process=program.process)
    desktop.settle(1.0)
    answers, work = held_key.timed_presses(press, repaints, program.process.pid, PRESSES, 1.0)
    if None in answers:
        fail(f"a press at {length} characters was never repainted")
    answers = sorted(answer * 1000 for answer in answers)
    return statistics.median(answers), answers[int(len(answers) * 0.9)], work / PRESSES * 1000


def inside(program_path, tsv):
    press = desktop.keys()
    program = desktop.Program(program_path)
    try:
        box = program.search_box()
        limit = held_key.the_limit(press, program, box)
        lengths = [FLOOR] + [int(limit * fraction) - PRESSES for fraction in FRACTIONS]
        repaints = held_key.Repaints(program.process.pid)
        rows = [(length, *measure(press, program, box, repaints, length)) for length in lengths]
        floor_work = rows[0][3]
        for length, median, p90, work in rows:
            if tsv:
                print(f"{length}\t{median:.1f}\t{p90:.1f}\t{work:.2f}\t{work / floor_work:.2f}", flush=True)
            else:
                print(f"{length:>6} characters: key to repaint {median:5.1f} ms (median), {p90:5.1f} ms (90th "
                      f"percentile); work {work:5.2f} ms a key, {work / floor_work:.2f}× the floor", flush=True)
        program.close(press)
    finally:
        program.end()


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "--inside":
        return desktop.main_inside(lambda: inside(sys.argv[2], "--tsv" in sys.argv[3:]))
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    program_path = os.path.abspath(sys.argv[1])

    return desktop.outside("held-key-bench", "the measurement failed (above)", program_path, *sys.argv[2:],
                           window_manager=False)


if __name__ == "__main__":
    sys.exit(main())
