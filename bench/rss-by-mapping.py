#!/usr/bin/python3
"""Where the program's resident memory is, beside the floor's, mapping by mapping (Linux).

    bench/rss-by-mapping.py BENCH_DIR [--platform NAME]

BENCH_DIR is a build's bench/ folder (build-bench/1x/bench after scripts/bench). Runs
bench_startup_floor and bench_startup_app once each, each with a fresh private runtime directory,
and has each copy its /proc/self/smaps when its window is up and its loop first idle (the moment
bench_startup ends it). Prints the resident MiB of each file or kind of memory, for both, largest
difference first: the fonts' pages, each library's, the executable's, the heap.
"""
import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile

MAPPING = re.compile(r"^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$")


def resident_by_mapping(smaps):
    """KiB resident per file or kind of memory."""
    sizes = collections.Counter()
    name = None
    with open(smaps, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            match = MAPPING.match(line)
            if match:
                name = match.group(1) or "[anonymous]"
            elif line.startswith("Rss:") and name is not None:
                sizes[name] += int(line.split()[1])
    return sizes


def run(program, platform, out):
    shm = "/dev/shm" if os.access("/dev/shm", os.W_OK) else None
    with tempfile.TemporaryDirectory(prefix="verdanth-rss-", dir=shm) as runtime:
        os.chmod(runtime, 0o700)
        environment = dict(os.environ, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM=platform,
                           VERDANTH_BENCH_SMAPS=out)
        subprocess.run([program], env=environment, stdout=subprocess.DEVNULL, check=True)
    return resident_by_mapping(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bench_dir")
    parser.add_argument("--platform", default="offscreen")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as scratch:
        floor = run(os.path.join(args.bench_dir, "bench_startup_floor"), args.platform,
                    os.path.join(scratch, "floor"))
        app = run(os.path.join(args.bench_dir, "bench_startup_app"), args.platform,
                  os.path.join(scratch, "app"))
    # The two executables are one line: each is its own program's file.
    for sizes, program in ((floor, "bench_startup_floor"), (app, "bench_startup_app")):
        for name in [n for n in sizes if n.endswith("/" + program)]:
            sizes["the executable"] += sizes.pop(name)
    print(f"{'over floor':>10} {'floor':>8} {'program':>8}  MiB resident")
    for name in sorted(set(floor) | set(app), key=lambda n: floor[n] - app[n]):
        if abs(app[name] - floor[name]) >= 64:
            print(f"{(app[name] - floor[name]) / 1024:10.2f} {floor[name] / 1024:8.2f} {app[name] / 1024:8.2f}  {name}")
    total_floor, total_app = sum(floor.values()), sum(app.values())
    print(f"{(total_app - total_floor) / 1024:10.2f} {total_floor / 1024:8.2f} {total_app / 1024:8.2f}  all")
    return 0


if __name__ == "__main__":
    sys.exit(main())
