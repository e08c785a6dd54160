#!/usr/bin/python3
"""Checks a cross-built verdanth.exe as Windows will see it: a GUI program for the given
architecture that Windows loads at a random address and whose data it never runs (ASLR, DEP),
that imports nothing but Windows' own DLLs, with its version block, icons and a manifest that
names the Windows versions it runs on. Prints what is wrong and exits 1, or prints one line and
exits 0.

    check-exe.py --arch x86_64|i686 --support-url URL verdanth.exe
"""
import argparse
import re
import struct
import sys
import xml.etree.ElementTree as ElementTree

import pefile

# DLLs every Windows 10 has. Anything else (Qt, the MinGW runtimes, zlib, ...) would have to be
# copied beside the executable.
SYSTEM_DLLS = {
    "advapi32", "authz", "bcrypt", "comctl32", "comdlg32", "crypt32", "d2d1", "d3d11", "d3d9",
    "dwmapi", "dwrite", "dxgi", "gdi32", "imm32", "kernel32", "mpr", "msvcrt", "netapi32",
    "ntdll", "ole32", "oleacc", "oleaut32", "rpcrt4", "setupapi", "shcore", "shell32", "shlwapi",
    "user32", "userenv", "uxtheme", "version", "winmm", "winspool", "wtsapi32", "ws2_32",
}
MACHINES = {"x86_64": 0x8664, "i686": 0x14C}
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24

# The manifest's supportedOS ids, by the Windows they stand for. Qt 6 runs on Windows 10 and later
# only, in both builds; an id of an older Windows would promise what the program cannot keep.
WINDOWS_IDS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}
SUPPORTED_OS = {
    "x86_64": {"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"},
    "i686": {"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"},
}
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"

# What the loader needs to place the program at a random address (ASLR) and keep its data from
# being run as code (DEP). High-entropy addresses only mean something to a 64-bit image.
DYNAMIC_BASE, HIGH_ENTROPY_VA, NX_COMPAT = 0x40, 0x20, 0x100
DLL_CHARACTERISTICS = {
    "x86_64": {DYNAMIC_BASE: "DYNAMIC_BASE", HIGH_ENTROPY_VA: "HIGH_ENTROPY_VA", NX_COMPAT: "NX_COMPAT"},
    "i686": {DYNAMIC_BASE: "DYNAMIC_BASE", NX_COMPAT: "NX_COMPAT"},
}


def dll_is_system(name):
    base = name.lower()
    base = re.sub(r"\.(dll|drv)$", "", base)
    return base in SYSTEM_DLLS or base.startswith("api-ms-win-")


def resources(pe, type_id):
    """(name or id, language, bytes) of every resource of one type."""
    found = []
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id != type_id:
            continue
        for named in entry.directory.entries:
            key = str(named.name) if named.name is not None else named.id
            for lang in named.directory.entries:
                data = lang.data.struct
                found.append((key, lang.id, pe.get_data(data.OffsetToData, data.Size)))
    return found


def icon_group(data):
    """(width, height, bits per pixel) of each image of an icon group (GRPICONDIR)."""
    _, _, count = struct.unpack_from("<HHH", data, 0)
    images = []
    for i in range(count):
        width, height, colours, _, _, bits, _, _ = struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i)
        if not bits and colours:
            bits = {2: 1, 16: 4}.get(colours, 8)
        images.append((width or 256, height or 256, bits))
    return images


def manifest_faults(manifest, arch):
    """What is wrong with the manifest's list of the Windows versions the program runs on."""
    try:
        root = ElementTree.fromstring(manifest)
    except ElementTree.ParseError as error:
        # Windows refuses to start a program whose manifest does not parse.
        return [f"the manifest is not well-formed XML: {error}"]
    # Windows reads the ids only at this place and in this namespace.
    path = f"{COMPATIBILITY}compatibility/{COMPATIBILITY}application/{COMPATIBILITY}supportedOS"
    ids = [element.get("Id", "").lower() for element in root.findall(path)]
    expected = SUPPORTED_OS[arch]
    faults = []
    if len(ids) != len(set(ids)):
        faults.append(f"the manifest names a supportedOS more than once: {ids}")
    missing = expected - set(ids)
    extra = set(ids) - expected
    if missing:
        faults.append("the manifest's supportedOS lacks "
                      + ", ".join(f"{WINDOWS_IDS.get(i, i)} {i}" for i in sorted(missing)))
    if extra:
        faults.append("the manifest's supportedOS names what the program does not run on: "
                      + ", ".join(f"{WINDOWS_IDS.get(i, 'an unknown id')} {i}" for i in sorted(extra)))
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--arch", choices=sorted(MACHINES), required=True)
    parser.add_argument("--support-url", required=True)
    parser.add_argument("exe")
    args = parser.parse_args()
    pe = pefile.PE(args.exe)
    faults = []

    if pe.FILE_HEADER.Machine != MACHINES[args.arch]:
        faults.append(f"machine 0x{pe.FILE_HEADER.Machine:x}, expected {args.arch}")
    if pe.OPTIONAL_HEADER.Subsystem != pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]:
        faults.append(f"subsystem {pe.OPTIONAL_HEADER.Subsystem}, expected the GUI subsystem")

    flags = pe.OPTIONAL_HEADER.DllCharacteristics
    for bit, name in DLL_CHARACTERISTICS[args.arch].items():
        if not flags & bit:
            faults.append(f"DllCharacteristics 0x{flags:04x} lacks {name} (0x{bit:x})")
    # Windows moves an image with DYNAMIC_BASE only if it can: without its relocations, it
    # loads the program at its fixed address after all.
    relocations = pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]]
    if not relocations.VirtualAddress or not relocations.Size:
        faults.append("no base relocation directory (.reloc): the loader cannot move the image")
    if pe.FILE_HEADER.Characteristics & pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_RELOCS_STRIPPED"]:
        faults.append("the file header says the relocations are stripped")
    # A link time in the header would make two builds of one commit differ.
    if pe.FILE_HEADER.TimeDateStamp:
        faults.append(f"the file header carries a link time (0x{pe.FILE_HEADER.TimeDateStamp:08x}), expected 0")

    imports = sorted(entry.dll.decode() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []))
    foreign = [dll for dll in imports if not dll_is_system(dll)]
    if foreign:
        faults.append("imports DLLs that Windows does not have: " + ", ".join(foreign))

    # The version block: fixed part, then the strings of language 0x0804, code page 936.
    fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    if not fixed:
        faults.append("no version block")
    else:
        for what in ("File", "Product"):
            ms, ls = getattr(fixed, what + "VersionMS"), getattr(fixed, what + "VersionLS")
            if (ms, ls) != (0x00010000, 0):
                faults.append(f"fixed {what}Version {ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}, expected 1.0.0.0")
    tables = {}
    translations = []
    for info in getattr(pe, "FileInfo", []):
        for block in info:
            for table in getattr(block, "StringTable", []):
                tables[table.LangID.decode().lower()] = {
                    k.decode(): v.decode() for k, v in table.entries.items()}
            for var in getattr(block, "Var", []):
                translations.extend(var.entry.values())
    strings = tables.get("080403a8")
    if strings is None:
        faults.append(f"no string table for 0804/936 (found {sorted(tables)})")
        strings = {}
    if "0x0804 0x03a8" not in [t.lower() for t in translations]:
        faults.append(f"translation {translations}, expected 0x0804 0x03a8")
    expected = {
        "FileVersion": "1.0.0.0", "ProductVersion": "1.0.0.0",
        "FileDescription": "Verdanth查询 V1.0",
        "CompanyName": args.support_url, "InternalName": args.support_url,
        "LegalTrademarks": "", "OriginalFilename": "", "ProductName": "", "Comments": "",
    }
    for key, value in expected.items():
        if strings.get(key) != value:
            faults.append(f"version string {key} is {strings.get(key)!r}, expected {value!r}")
    if not strings.get("LegalCopyright"):
        faults.append("version string LegalCopyright is empty")

    groups = resources(pe, RT_GROUP_ICON)
    if not groups:
        faults.append("no icon")
    else:
        # Explorer shows the first group; Qt gives its windows the one named IDI_ICON1.
        first = icon_group(groups[0][2])
        if first != [(32, 32, 4)]:
            faults.append(f"the executable's icon is {first}, expected one 32x32 image in 16 colours")
        window = [icon_group(data) for key, _, data in groups if key == "IDI_ICON1"]
        if not window or sorted(window[0]) != sorted([(32, 32, 4), (32, 32, 8), (48, 48, 8)]):
            faults.append(f"the window icon is {window}, expected 32x32 in 16 and 256 colours, 48x48 in 256")

    manifests = resources(pe, RT_MANIFEST)
    if len(manifests) != 1:
        faults.append(f"{len(manifests)} manifests, expected one")
    else:
        if b'level="asInvoker"' not in manifests[0][2]:
            faults.append("the manifest does not ask for execution level asInvoker")
        faults.extend(manifest_faults(manifests[0][2], args.arch))

    if faults:
        for fault in faults:
            print(f"{args.exe}: {fault}", file=sys.stderr)
        return 1
    print(f"{args.exe}: {args.arch} GUI program, DllCharacteristics 0x{flags:04x}, imports {', '.join(imports)}; "
          "relocations, version block, icons, manifest as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
