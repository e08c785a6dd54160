#!/usr/bin/python3
"""The notices that travel with the program, made from one list of its parts (parts.toml), and
the checks that the list is what the linker really put in.

    notices.py check --build linux|windows --map verdanth.map [--exe verdanth] [--list]
    notices.py copyright --output copyright [--source URL]
    notices.py check-zip --map verdanth.map ZIP

check reads the linker's map of the executable (and, on Linux, the shared libraries the
executable needs) and fails on anything linked that no part names, and on a part the map shows
nothing of; --list prints which part each input went to. copyright writes the Debian package's
copyright file (machine-readable, DEP-5). check-zip fails when a Windows zip lacks its LICENSES/
texts or its readme lacks a part's notice. make-zip.py imports the rest (licences, notice).
"""
import argparse
import fnmatch
import os
import re
import subprocess
import sys
import tomllib
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
PARTS = os.path.join(HERE, "parts.toml")
LICENSES = os.path.join(HERE, "licenses")
BUILDS = ("linux", "windows")


class Fault(Exception):
    pass


def load(path=PARTS):
    with open(path, "rb") as f:
        parts = tomllib.load(f).get("part", [])
    ids = set()
    for part in parts:
        for key in ("id", "name", "licence", "texts", "source"):
            if not part.get(key):
                raise Fault(f"{path}: a part without {key}: {part.get('id') or part.get('name')}")
        if len(part["name"]) > 74:
            raise Fault(f"{path}: {part['id']}'s name is longer than the readme's line: {part['name']}")
        if part["id"] in ids:
            raise Fault(f"{path}: two parts named {part['id']}")
        ids.add(part["id"])
        for text in part["texts"]:
            if not os.path.isfile(os.path.join(LICENSES, text)):
                raise Fault(f"{path}: {part['id']}'s licence text {text} is not in {LICENSES}")
        if part.get("within") and part["within"] not in ids:
            raise Fault(f"{path}: {part['id']} is within {part['within']}, which is not listed before it")
    if not parts or parts[0]["id"] != "verdanth":
        raise Fault(f"{path}: the first part is the program's own")
    return parts


def source_version(package):
    """The version of the source package that a Debian package on this machine was built from."""
    result = subprocess.run(["dpkg-query", "-W", "-f=${source:Version}", package],
                            capture_output=True, text=True)
    if result.returncode != 0 or not result.stdout:
        raise Fault(f"{package} is not installed, so the notice cannot name the source its part was built from")
    return result.stdout


def source_of(part):
    if part.get("version-of"):
        return part["source"].replace("@VERSION@", source_version(part["version-of"]))
    return part["source"]


# --- what the link took in ----------------------------------------------------------------

class Input:
    """One thing the link took in: an object file, an archive's member, or a shared library."""

    def __init__(self, path, member=None, needed=False, tree=None):
        self.path = path if needed else os.path.normpath(path)
        self.member = member
        self.needed = needed
        self.tree = tree

    @property
    def own(self):
        # The build tree's own files are named relative to it, or by a full name inside it.
        if self.needed:
            return False
        return not os.path.isabs(self.path) or bool(self.tree and self.path.startswith(self.tree + os.sep))

    def __str__(self):
        if self.needed:
            return f"NEEDED {self.path}"
        return f"{self.path}({self.member})" if self.member is not None else self.path

    def matches(self, pattern):
        if "/" in pattern:
            whole = pattern if pattern.startswith("/") else "*/" + pattern
            return fnmatch.fnmatchcase(str(self), whole)
        name = os.path.basename(self.path)
        if self.member is not None:
            return fnmatch.fnmatchcase(name, pattern) or fnmatch.fnmatchcase(f"{name}({self.member})", pattern)
        return fnmatch.fnmatchcase(name, pattern)


MEMBER = re.compile(r"^(\S[^()]*\.a)\(([^()]*)\)(\s|$)")
LOAD = re.compile(r"^LOAD (\S+)$")
SHARED = re.compile(r"\.so(\.\d+)*$")


def read_map(path):
    """The archive members and the objects a GNU ld map says the link took in. The map is the
    one the build writes, app/verdanth.map: the folder above it is the build tree."""
    tree = os.path.dirname(os.path.dirname(os.path.abspath(path)))
    inputs = []
    in_members = False
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("Archive member included"):
                in_members = True
                continue
            if in_members and line and not line[0].isspace() and not MEMBER.match(line):
                in_members = False
            if in_members:
                found = MEMBER.match(line)
                if found:
                    inputs.append(Input(found.group(1), found.group(2), tree=tree))
                continue
            found = LOAD.match(line)
            if found:
                loaded = found.group(1)
                # Archives count by the members taken in, shared libraries by what the executable
                # needs; linker scripts (libc.so) name only those.
                if not loaded.endswith(".a") and not SHARED.search(loaded) and not loaded.endswith(".so"):
                    inputs.append(Input(loaded, tree=tree))
    if not inputs:
        raise Fault(f"{path} names nothing the link took in: is it a linker map?")
    return inputs


def needed(executable):
    """The shared libraries an ELF executable names as NEEDED."""
    result = subprocess.run(["readelf", "--dynamic", "--wide", executable], capture_output=True, text=True)
    if result.returncode != 0:
        raise Fault(f"readelf cannot read {executable}: {result.stderr.strip()}")
    return [Input(name, needed=True) for name in re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", result.stdout)]


def check(parts, build, inputs):
    """Which part each input belongs to; a Fault names every input no part claims and every
    part whose names match nothing."""
    faults = []
    claimed = {part["id"]: [] for part in parts}
    owners = []
    for item in inputs:
        if item.own:
            claimed["verdanth"].append(item)
            owners.append((item, ["verdanth"]))
            continue
        ids = [part["id"] for part in parts if any(item.matches(p) for p in part.get(build, []))]
        if not ids:
            faults.append(f"{item} is linked into the {build} executable, but no part in {PARTS} names it")
        for part_id in ids:
            claimed[part_id].append(item)
        owners.append((item, ids))
    for part in parts:
        if part.get(build) and not claimed[part["id"]]:
            faults.append(f"{part['id']} is listed for the {build} build, but its map shows none of "
                          f"{', '.join(part[build])}")
    if faults:
        raise Fault("\n".join(faults))
    # Files of this tree that are another's (data, say) are compiled into the program's own
    # objects: no map tells them apart, so they travel with every build.
    return owners, [part for part in parts if claimed[part["id"]] or (
        part["id"] != "verdanth" and part.get("files") and not any(part.get(b) for b in BUILDS))]


def linked_parts(build, map_path, executable=None, parts=None):
    parts = parts if parts is not None else load()
    inputs = read_map(map_path)
    if executable:
        inputs += needed(executable)
    return check(parts, build, inputs)


# --- the Windows zip ------------------------------------------------------------------------

def licence_files(parts):
    """The LICENSES/ folder's files, each once, in the order the parts name them."""
    names = []
    for part in parts:
        for text in part["texts"]:
            if text not in names:
                names.append(text)
    return [(name, os.path.join(LICENSES, name)) for name in names]


def windows_text(data):
    """A text as Notepad shows it right on every Windows 10: UTF-8 with a BOM, CR LF lines."""
    text = data.decode("utf-8").lstrip("\ufeff").replace("\r\n", "\n")
    if "\r" in text:
        raise Fault("a text with a lone CR")
    return b"\xef\xbb\xbf" + text.replace("\n", "\r\n").encode("utf-8")


def notice(parts, own_source):
    """The readme's list of parts: name, copyright, licence and its texts, where the source is."""
    lines = []

    def field(title, value):
        lines.append("    " + "\n      ".join(_wrap(f"{title}: {value}", 72).split("\n")))

    for part in parts:
        lines.append(f"  {part['name']}")
        field("Copyright", part.get("copyright") or "none claimed")
        field("Licence", f"{part['licence']} (" + ", ".join("LICENSES\\" + text for text in part["texts"]) + ")")
        field("Source", own_source if part["id"] == "verdanth" else source_of(part))
        lines.append("")
    return "\n".join(lines).rstrip("\n")


def check_zip(parts, zip_path):
    faults = []
    with zipfile.ZipFile(zip_path) as archive:
        names = archive.namelist()
        try:
            readme = archive.read("README.txt").decode("utf-8-sig").replace("\r\n", "\n")
        except KeyError:
            raise Fault(f"{zip_path} has no README.txt")
        for name, path in licence_files(parts):
            member = "LICENSES/" + name
            if member not in names:
                faults.append(f"{zip_path} lacks {member}")
                continue
            with open(path, "rb") as f:
                if archive.read(member) != windows_text(f.read()):
                    faults.append(f"{zip_path}: {member} is not the text in {path}")
        extra = [name for name in names if name.startswith("LICENSES/") and
                 name[len("LICENSES/"):] not in dict(licence_files(parts))]
        if extra:
            faults.append(f"{zip_path} holds licence texts of no part linked: {', '.join(extra)}")
        for part in parts:
            if f"  {part['name']}\n" not in readme:
                faults.append(f"{zip_path}: README.txt does not name {part['name']}")
        for needle in ("LGPL", "scripts/windows", "LICENSES"):
            if needle not in readme:
                faults.append(f"{zip_path}: README.txt never says {needle}")
    if faults:
        raise Fault("\n".join(faults))


# --- the Debian package's copyright file ----------------------------------------------------

DEBIAN_NAMES = {"GPL-3.0-or-later": "GPL-3+", "GPL-2.0-or-later": "GPL-2+", "LGPL-3.0-only": "LGPL-3"}
COMMON = {"GPL-3+": "GPL-3", "GPL-2+": "GPL-2", "LGPL-3": "LGPL-3"}


def wrap_field(text):
    """A field's continuation lines: each indented by a space, an empty line as " .". """
    out = []
    for line in text.splitlines():
        out.append(" " + line.rstrip() if line.strip() else " .")
    return "\n".join(out)


def copyright_file(parts, home_url):
    own = parts[0]
    shared = [f"{p['short']} ({', '.join(p['packages'])})" for p in parts[1:]
              if any(SHARED.search(name) for name in p.get("linux", []))]
    comment = ("verdanth is linked at run time against " + ", ".join(shared[:-1]) + " and " + shared[-1] +
               ", each installed from its own package with its own copyright file. Of GCC and the GNU C Library it carries"
               " only the start-up code that every program GCC links carries, under the GCC Runtime"
               " Library Exception and the GNU C Library's own exception for that code.")
    stanzas = ["\n".join([
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
        "Upstream-Name: verdanth",
        f"Upstream-Contact: {own['copyright'].split(' ', 1)[1]}",
        f"Source: {home_url}",
        "Comment:",
    ]) + "\n" + wrap_field(_wrap(comment, 78))]
    licences = []
    for part in parts:
        if not part.get("files"):
            continue
        name = DEBIAN_NAMES.get(part["licence"], part["licence"])
        stanza = ["Files: " + "\n       ".join(part["files"]), f"Copyright: {part['copyright']}", f"License: {name}"]
        if part["id"] != "verdanth":
            stanza.append(f"Comment: {part['name']}")
        stanzas.append("\n".join(stanza))
        if name not in [known for known, _ in licences]:
            licences.append((name, part))
    for name, part in licences:
        if name in COMMON:
            version = COMMON[name].split("-")[1]
            later = ", either version 3 of the License, or (at your option) any later version." if name.endswith("+") else ", version 3."
            body = "\n\n".join(_wrap(paragraph, 78) for paragraph in [
                f"This program is free software: you can redistribute it and/or modify it under the terms"
                f" of the {_long_name(name)} as published by the Free Software Foundation{later}",
                "This program is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY;"
                " without even the implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE."
                f" See the {_long_name(name)} for more details.",
                f"On Debian systems, the complete text of the {_long_name(name)} version {version} can be"
                f" found in /usr/share/common-licenses/{COMMON[name]}.",
            ])
        else:
            texts = []
            for text in part["texts"]:
                with open(os.path.join(LICENSES, text), encoding="utf-8") as f:
                    texts.append(f.read().strip("\n"))
            body = "\n\n".join(texts)
        stanzas.append(f"License: {name}\n{wrap_field(body)}")
    return "\n\n".join(stanzas) + "\n"


def _long_name(name):
    return {"GPL": "GNU General Public License", "LGPL": "GNU Lesser General Public License"}[name.split("-")[0]]


def _wrap(text, width):
    words = text.split()
    lines, line = [], ""
    for word in words:
        if line and len(line) + 1 + len(word) > width:
            lines.append(line)
            line = word
        else:
            line = f"{line} {word}" if line else word
    if line:
        lines.append(line)
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    commands = parser.add_subparsers(dest="command", required=True)
    checking = commands.add_parser("check")
    checking.add_argument("--build", choices=BUILDS, required=True)
    checking.add_argument("--map", required=True)
    checking.add_argument("--exe")
    checking.add_argument("--list", action="store_true")
    copyright_command = commands.add_parser("copyright")
    copyright_command.add_argument("--output", required=True)
    copyright_command.add_argument("--source", default="https://www.example.com")
    zip_command = commands.add_parser("check-zip")
    zip_command.add_argument("--map", required=True)
    zip_command.add_argument("zip")
    args = parser.parse_args()
    try:
        if args.command == "check":
            owners, parts = linked_parts(args.build, args.map, args.exe)
            if args.list:
                for item, ids in owners:
                    print(f"{','.join(ids):24} {item}")
            print(f"notices: every input of {args.map} belongs to a listed part: "
                  + ", ".join(part["id"] for part in parts))
        elif args.command == "copyright":
            text = copyright_file(load(), args.source.rstrip("/"))
            with open(args.output, "w", encoding="utf-8") as f:
                f.write(text)
        elif args.command == "check-zip":
            _, parts = linked_parts("windows", args.map)
            check_zip(parts, args.zip)
            print(f"notices: {os.path.basename(args.zip)} carries the notice and licence text of every part linked")
    except Fault as fault:
        print(f"notices: FAIL: {fault}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
