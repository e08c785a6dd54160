#!/usr/bin/python3
"""Where the program's memory is, beside the floor's, mapping by mapping (Linux).

    bench/rss-by-mapping.py BENCH_DIR [--platform NAME]

BENCH_DIR is a build's bench/ folder (build-bench/1x/bench after scripts/bench). Runs
bench_startup_floor and bench_startup_app once each, each with a fresh private runtime directory,
and has each copy its /proc/self/smaps when its window is up and its loop first idle (the moment
bench_startup ends it). Prints the private dirty MiB (what the program owns) and the resident MiB
(clean file pages included) of each file or kind of memory, for both, largest difference in private
dirty memory first: the heap, the libraries' data, the fonts' pages, the executable's.
"""
import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile

MAPPING = re.compile(r"^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$")


def sizes_by_mapping(smaps):
    """KiB private dirty and KiB resident per file or kind of memory."""
    sizes = {"Private_Dirty:": collections.Counter(), "Rss:": collections.Counter()}
    name = None
    with open(smaps, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            match = MAPPING.match(line)
            if match:
                name = match.group(1) or "[anonymous]"
            elif name is not None and line.split()[0] in sizes:
                sizes[line.split()[0]][name] += int(line.split()[1])
    return sizes["Private_Dirty:"], sizes["Rss:"]


def run(program, platform, out):
    shm = "/dev/shm" if os.access("/dev/shm", os.W_OK) else None
    with tempfile.TemporaryDirectory(prefix="verdanth-rss-", dir=shm) as runtime:
        os.chmod(runtime, 0o700)
        environment = dict(os.environ, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM=platform,
                           VERDANTH_BENCH_SMAPS=out)
        subprocess.run([program], env=environment, stdout=subprocess.DEVNULL, check=True)
    return sizes_by_mapping(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bench_dir")
    parser.add_argument("--platform", default="offscreen")
    args = parser.parse_args()
    # A program just linked is dirty in the page cache until written back, and would count as
    # private dirty memory of the process that maps it.
    os.sync()
    with tempfile.TemporaryDirectory() as scratch:
        floor = run(os.path.join(args.bench_dir, "bench_startup_floor"), args.platform,
                    os.path.join(scratch, "floor"))
        app = run(os.path.join(args.bench_dir, "bench_startup_app"), args.platform,
                  os.path.join(scratch, "app"))
    # The two executables are one line: each is its own program's file.
    for measures, program in ((floor, "bench_startup_floor"), (app, "bench_startup_app")):
        for sizes in measures:
            for name in [n for n in sizes if n.endswith("/" + program)]:
                sizes["the executable"] += sizes.pop(name)
    (floor_dirty, floor_rss), (app_dirty, app_rss) = floor, app
    print(f"{'private dirty MiB':>28}  {'resident MiB':>28}")
    print(f"{'over floor':>10} {'floor':>8} {'program':>8}  {'over floor':>10} {'floor':>8} {'program':>8}")
    names = set(floor_rss) | set(app_rss)
    for name in sorted(names, key=lambda n: (floor_dirty[n] - app_dirty[n], floor_rss[n] - app_rss[n])):
        if abs(app_dirty[name] - floor_dirty[name]) >= 64 or abs(app_rss[name] - floor_rss[name]) >= 64:
            print(f"{(app_dirty[name] - floor_dirty[name]) / 1024:10.2f} {floor_dirty[name] / 1024:8.2f} "
                  f"{app_dirty[name] / 1024:8.2f}  {(app_rss[name] - floor_rss[name]) / 1024:10.2f} "
                  f"{floor_rss[name] / 1024:8.2f} {app_rss[name] / 1024:8.2f}  {name}")
    fd, ad, fr, ar = (sum(c.values()) / 1024 for c in (floor_dirty, app_dirty, floor_rss, app_rss))
    print(f"{ad - fd:10.2f} {fd:8.2f} {ad:8.2f}  {ar - fr:10.2f} {fr:8.2f} {ar:8.2f}  all")
    return 0


if __name__ == "__main__":
    sys.exit(main())
