#!/usr/bin/python3
"""The memory the program owns once it has been used, read from outside as a user meets it.

    memory-in-use.py PROGRAM FLOOR [--runs N] [--tsv]

PROGRAM is the program (app/verdanth), FLOOR bench_startup_floor, the bare window of bench_startup,
which reports its own private dirty memory at its first idle moment and ends. Each run starts the
program on a private X display (Xvfb), reads its private dirty pages (Private_Dirty of
/proc/PID/smaps_rollup) once its window is up and idle, then uses it through X events as a person
does: names suggested in the search box by pinyin, by characters and by several words, a search, a
click on the first name, 复制 and its message, 刷新 and a category. Then it reads them again. Prints
the medians in MiB: the floor, the program after its start, and once used.
"""

import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "realclients"))
import desktop  # noqa: E402

# Where the controls are in the window's client area, from the design (app/Unit1.ui) and the tab
# bar above the first page.
SEARCH_BOX = (140, 180)
SEARCH_BUTTON = (330, 179)
REFRESH_BUTTON = (410, 179)
COPY_BUTTON = (490, 179)
CATEGORY_BOX = (45, 205)
FIRST_ROW = (160, 250)


def private_dirty_mib(pid):
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            if line.startswith("Private_Dirty:"):
                return int(line.split()[1]) / 1024
    raise desktop.Failure("no Private_Dirty in smaps_rollup")


def xdotool(session, *arguments):
    return session.run(["xdotool", *map(str, arguments)]).strip()


def one_run(program, floor):
    session = desktop.Desktop("memory")
    try:
        floor_out = session.run([floor])
        floor_mib = int(floor_out.split()[5]) / 1024
        process = session.start([program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = desktop.wait_for("the window", lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(process.pid)], env=session.env,
            capture_output=True, text=True).stdout.split(), process=process)[-1]
        geometry = dict(line.strip().split("=") for line in session.run(
            ["xdotool", "getwindowgeometry", "--shell", window]).split())
        left, top = int(geometry["X"]), int(geometry["Y"])
        desktop.settle(1.0)
        started = private_dirty_mib(process.pid)

        def click(at, pause=0.3):
            xdotool(session, "mousemove", left + at[0], top + at[1], "click", 1)
            time.sleep(pause)

        def keys(*names):
            xdotool(session, "key", "--delay", 80, *names)
            time.sleep(0.3)

        def type_text(text):
            xdotool(session, "type", "--delay", 80, text)
            time.sleep(0.5)

        click(SEARCH_BOX)
        type_text("bzyqt")
        keys("Down", "Escape", *["BackSpace"] * 5)
        type_text("huang lian")
        keys("Escape", *["BackSpace"] * 10)
        type_text("黄芪 甘草")
        keys("Escape")
        desktop.settle(1.0)
        suggested = private_dirty_mib(process.pid)
        click(SEARCH_BUTTON, 1.0)
        keys("Return")  # a message box, if the search found nothing
        click(FIRST_ROW)
        click(COPY_BUTTON, 0.8)
        keys("Return")
        click(REFRESH_BUTTON, 1.0)
        click(CATEGORY_BOX)
        type_text("补")
        keys("Return")
        desktop.settle(1.0)
        used = private_dirty_mib(process.pid)
        process.terminate()
        process.wait(timeout=desktop.PATIENCE_SECONDS)
        return floor_mib, started, suggested, used
    finally:
        session.close()


def main():
    arguments = sys.argv[1:]
    tsv = "--tsv" in arguments
    runs = 5
    if "--runs" in arguments:
        runs = int(arguments[arguments.index("--runs") + 1])
    program, floor = [os.path.abspath(a) for a in arguments if not a.startswith("--") and not a.isdigit()][:2]
    samples = [one_run(program, floor) for _ in range(runs)]
    floor_mib, started, suggested, used = (statistics.median(column) for column in zip(*samples))
    if tsv:
        print(f"{floor_mib:.2f}\t{started:.2f}\t{suggested:.2f}\t{used:.2f}")
    else:
        print(f"floor {floor_mib:.2f} MiB; the program after its start {started:.2f}, with names suggested "
              f"{suggested:.2f}, once used {used:.2f} (over the floor: {started - floor_mib:.2f}, "
              f"{suggested - floor_mib:.2f}, {used - floor_mib:.2f})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
