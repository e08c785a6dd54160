#!/usr/bin/python3
"""How a run ends when it is not closed: each way leaves no working copy behind.

    ending.py PROGRAM

The program runs on a private X display (desktop.py) as a user starts it. It is ended by
SIGTERM, SIGINT and SIGHUP (kill, Ctrl+C in the terminal that started it, the end of a
session), each at two moments: while the start-up is writing the working copy, and once the
window is on screen. Then by its X server going away (killed), on which Qt's X11 platform ends
the program through exit(1). After each end the runtime folder holds no "_.dll" and nothing
beside it ("_.dll.<8 hex digits>", the copy before it is whole).

The write takes a few milliseconds, too short to aim a signal at. So the program runs under
strace, which holds its rename() back by RENAME_DELAY_US: the one rename the program makes is
the one that gives the whole copy its name, so for that long the copy stands unfinished beside
its final name, as it does while it is written. The signal is sent once the unfinished copy has
been seen, and while it is still there, which is checked again just before. strace passes the
signal on as it came, and ends with the program's own status.

A run ended by one of the three signals must also die of that signal after its shut-down, as a
shell and a session expect; one ended by its display exits with status 1.
"""

import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import fail, note, wait_for  # noqa: E402

RENAME_DELAY_US = 3000000
COPY = "_.dll"
UNFINISHED = re.compile(r"_\.dll\.[0-9a-f]{8}$")


def leftovers(runtime):
    return sorted(name for name in os.listdir(runtime) if name.startswith(COPY))


def default_signals():
    # As from a terminal: whatever started the test may have had these ignored, and an ignored
    # signal stays ignored in the program.
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, signal.SIG_DFL)


def program_pid(tracer):
    """The program strace started: its only child."""
    def child():
        try:
            with open(f"/proc/{tracer.pid}/task/{tracer.pid}/children") as children:
                found = children.read().split()
        except FileNotFoundError:
            return None
        return int(found[0]) if found else None
    return wait_for("the program under strace", child, process=tracer)


def unfinished(runtime):
    names = leftovers(runtime)
    return [name for name in names if UNFINISHED.match(name)] if COPY not in names else []


def on_screen(session, pid):
    from Xlib import display as xdisplay

    screen = xdisplay.Display(session.env["DISPLAY"])
    try:
        wait_for("the window on screen", lambda: desktop.shown_windows(screen, pid))
    finally:
        screen.close()
    # The window is mapped as the event loop starts; a moment more and it is idle in it.
    desktop.settle(0.5)


def end_by_signal(session, program_path, number, moment):
    runtime = session.env["XDG_RUNTIME_DIR"]
    output = open(os.path.join(session.root, f"program-{number}-{moment}.log"), "w+b")
    if moment == "writing":
        renames = "rename,renameat,renameat2"
        command = ["strace", "-f", "-qq", "-o", "/dev/null", "-e", f"trace={renames}",
                   "-e", f"inject={renames}:delay_enter={RENAME_DELAY_US}", program_path]
    else:
        command = [program_path]
    process = session.start(command, stdout=output, stderr=subprocess.STDOUT, preexec_fn=default_signals)
    if moment == "writing":
        pid = program_pid(process)
        seen = wait_for("the unfinished copy", lambda: unfinished(runtime), process=process)
        desktop.settle(0.3)
        if unfinished(runtime) != seen:
            fail(f"the copy was whole before the signal ({leftovers(runtime)}): the delay is too short")
    else:
        pid = process.pid
        on_screen(session, pid)
        if leftovers(runtime) != [COPY]:
            fail(f"running, the runtime folder holds {leftovers(runtime)}, not the copy alone")
    try:
        os.kill(pid, number)
    except ProcessLookupError:
        process.wait()
        output.seek(0)
        fail(f"{signal.Signals(number).name} {moment}: the program ended by itself before the signal, status "
             f"{process.returncode}: {output.read().decode(errors='replace').strip()[-2000:]}")
    try:
        status = process.wait(timeout=desktop.PATIENCE_SECONDS)
    except subprocess.TimeoutExpired:
        fail(f"{signal.Signals(number).name} {moment}: the program did not end")
    problems = []
    if leftovers(runtime):
        problems.append(f"left {leftovers(runtime)}")
    if status != -number:
        problems.append(f"ended with status {status}, not by {signal.Signals(number).name}")
    if problems:
        output.seek(0)
        fail(f"{signal.Signals(number).name} {moment}: " + "; ".join(problems) + ": " +
             output.read().decode(errors="replace").strip()[-2000:])
    note(f"{signal.Signals(number).name} {moment}: ended by it, nothing left")


def end_by_display(program_path):
    session = desktop.Desktop("ending-display")
    try:
        runtime = session.env["XDG_RUNTIME_DIR"]
        output = open(os.path.join(session.root, "program-display.log"), "w+b")
        process = session.start([program_path], stdout=output, stderr=subprocess.STDOUT,
                                preexec_fn=default_signals)
        on_screen(session, process.pid)
        if leftovers(runtime) != [COPY]:
            fail(f"running, the runtime folder holds {leftovers(runtime)}, not the copy alone")
        server = session.processes[0]
        server.kill()
        server.wait()
        try:
            status = process.wait(timeout=desktop.PATIENCE_SECONDS)
        except subprocess.TimeoutExpired:
            fail("the program did not end when its display went away")
        output.seek(0)
        log = output.read().decode(errors="replace")
        if "X11 connection broke" not in log:
            fail(f"the program did not end by its display going away (status {status}): {log.strip()[-2000:]}")
        if leftovers(runtime):
            fail(f"display gone: left {leftovers(runtime)} (status {status})")
        note(f"display gone: status {status}, nothing left")
    finally:
        session.close()


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    program_path = os.path.abspath(sys.argv[1])

    def run():
        failures = []
        session = desktop.Desktop("ending")
        try:
            for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
                for moment in ("writing", "running"):
                    try:
                        end_by_signal(session, program_path, number, moment)
                    except desktop.Failure as failure:
                        note(f"FAIL: {failure}")
                        failures.append(str(failure))
                    for name in leftovers(session.env["XDG_RUNTIME_DIR"]):
                        os.remove(os.path.join(session.env["XDG_RUNTIME_DIR"], name))
        finally:
            session.close()
        try:
            end_by_display(program_path)
        except desktop.Failure as failure:
            note(f"FAIL: {failure}")
            failures.append(str(failure))
        if failures:
            fail(f"{len(failures)} of 7 ends left something or ended wrongly (above)")

    return desktop.main_inside(run)


if __name__ == "__main__":
    sys.exit(main())
