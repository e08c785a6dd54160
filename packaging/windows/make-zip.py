#!/usr/bin/python3
"""Makes the zip a Windows user downloads: verdanth.exe and README.txt, the same bytes for the
same executable, version and time (scripts/release).

    make-zip.py --version V --arch x64|x86 --exe verdanth.exe --readme README.txt.in
                --epoch SECONDS [--forbid FOLDER]... --output verdanth-V-windows-x64.zip

--epoch is the time every member carries (SOURCE_DATE_EPOCH). An executable that names a
--forbid folder (UTF-8 or UTF-16, as __FILE__ or a QString would) is refused: a release names no
folder of the machine it was built on.
"""
import argparse
import hashlib
import os
import re
import sys
import time
import zipfile

SYSTEMS = {
    "x64": ("64", "64 位", "64-bit"),
    "x86": ("32", "32 位或 64 位均可", "32-bit or 64-bit"),
}
# A regular file readable by all, as unzip on a Unix system would make it.
MODE = 0o100644


def readme(template, version, arch, zip_name, exe_sha256):
    """README.txt as Notepad shows it right on every Windows 10: UTF-8 with a BOM, CR LF lines."""
    bits, system_zh, system_en = SYSTEMS[arch]
    values = {"VERSION": version, "BITS": bits, "SYSTEM_ZH": system_zh, "SYSTEM_EN": system_en,
              "ZIP": zip_name, "EXE_SHA256": exe_sha256}
    text = re.sub(r"@([A-Z0-9_]+)@", lambda m: values[m.group(1)], template)
    if "\r" in text:
        raise ValueError("the readme template has CR characters; it is kept with LF lines")
    return b"\xef\xbb\xbf" + text.replace("\n", "\r\n").encode("utf-8")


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
    parser.add_argument("--readme", required=True)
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

    zip_name = os.path.basename(args.output)
    with open(args.readme, encoding="utf-8") as f:
        template = f.read()
    readme_bytes = readme(template, args.version, args.arch, zip_name, hashlib.sha256(exe).hexdigest())

    # Zip times have no time zone and begin in 1980; the time is the commit's, in UTC.
    date_time = time.gmtime(max(args.epoch, 315532800))[:6]
    members = [member("verdanth.exe", exe, date_time), member("README.txt", readme_bytes, date_time)]
    partial = args.output + ".partial"
    with zipfile.ZipFile(partial, "w", compression=zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for info, data in members:
            archive.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
    os.replace(partial, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
