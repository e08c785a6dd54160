#!/usr/bin/python3
"""Makes the zip a Windows user downloads: verdanth.exe, README.txt and the LICENSES/ folder, the
same bytes for the same executable, version and time (scripts/release).

    make-zip.py --version V --arch x64|x86 --exe verdanth.exe --map verdanth.map
                --readme README.txt.in --source verdanth-V-source.tar.gz
                --epoch SECONDS [--forbid FOLDER]... --output verdanth-V-windows-x64.zip

--map is the linker's map of the executable: the parts it names are checked against the list in
packaging/notices/parts.toml, and each one linked gets its notice in the readme and its licence
texts in LICENSES/; a link that takes in anything the list does not name is refused. --source
names the release's source, published beside the zip. --epoch is the time every member carries
(SOURCE_DATE_EPOCH). An executable that names a --forbid folder (UTF-8 or UTF-16, as __FILE__ or
a QString would) is refused: a release names no folder of the machine it was built on.
"""
import argparse
import hashlib
import os
import re
import sys
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "notices"))
import notices  # noqa: E402

SYSTEMS = {
    "x64": ("64", "64 位", "64-bit", "x86_64"),
    "x86": ("32", "32 位或 64 位均可", "32-bit or 64-bit", "i686"),
}
# A regular file readable by all, as unzip on a Unix system would make it.
MODE = 0o100644


def readme(template, values):
    """README.txt as Notepad shows it right on every Windows 10: UTF-8 with a BOM, CR LF lines."""
    text = re.sub(r"@([A-Z0-9_]+)@", lambda m: values[m.group(1)], template)
    if "\r" in template:
        raise ValueError("the readme template has CR characters; it is kept with LF lines")
    return notices.windows_text(text.encode("utf-8"))


def qt_version():
    # Upstream's version, as scripts/windows names the cache's folders: 6.4.2+dfsg-10 is 6.4.2.
    return re.sub(r"^[0-9]+:|[+~-].*$", "", notices.source_version("qt6-base-dev"))


def member(name, data, date_time):
    info = zipfile.ZipInfo(name, date_time=date_time)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 3
    info.external_attr = MODE << 16
    return info, data


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--version", required=True)
    parser.add_argument("--arch", choices=sorted(SYSTEMS), required=True)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--map", required=True)
    parser.add_argument("--readme", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--epoch", type=int, required=True)
    parser.add_argument("--forbid", action="append", default=[])
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    with open(args.exe, "rb") as f:
        exe = f.read()
    for folder in args.forbid:
        folder = folder.rstrip("/")
        for encoding in ("utf-8", "utf-16-le"):
            at = exe.find(folder.encode(encoding))
            if at >= 0:
                print(f"make-zip: {args.exe} names the build machine's folder {folder} "
                      f"({encoding}, at offset {at})", file=sys.stderr)
                return 1

    try:
        _, parts = notices.linked_parts("windows", args.map)
        zip_name = os.path.basename(args.output)
        with open(args.readme, encoding="utf-8") as f:
            template = f.read()
        bits, system_zh, system_en, arch = SYSTEMS[args.arch]
        values = {
            "VERSION": args.version, "BITS": bits, "SYSTEM_ZH": system_zh, "SYSTEM_EN": system_en,
            "ZIP": zip_name, "EXE_SHA256": hashlib.sha256(exe).hexdigest(), "SOURCE": args.source,
            "TRIPLET": f"{arch}-w64-mingw32", "ARCH_OPTION": "" if arch == "x86_64" else f" --arch {arch}",
            "BUILD_DIR": "build-windows" if arch == "x86_64" else f"build-windows-{arch}",
            "QT_VERSION": qt_version(),
            "NOTICES": notices.notice(parts, f"{args.source}, published beside this zip"),
        }
        readme_bytes = readme(template, values)
        licences = []
        for name, path in notices.licence_files(parts):
            with open(path, "rb") as f:
                licences.append(("LICENSES/" + name, notices.windows_text(f.read())))
    except notices.Fault as fault:
        print(f"make-zip: {fault}", file=sys.stderr)
        return 1

    # Zip times have no time zone and begin in 1980; the time is the commit's, in UTC.
    date_time = time.gmtime(max(args.epoch, 315532800))[:6]
    members = [member("verdanth.exe", exe, date_time), member("README.txt", readme_bytes, date_time)]
    members += [member(name, data, date_time) for name, data in licences]
    partial = args.output + ".partial"
    with zipfile.ZipFile(partial, "w", compression=zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for info, data in members:
            archive.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
    os.replace(partial, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
