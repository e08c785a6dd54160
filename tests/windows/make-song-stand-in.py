#!/usr/bin/python3
"""Makes a stand-in for Windows' own Song face from a free one, for the tests under Wine only.

    make-song-stand-in.py SOURCE.ttc|SOURCE.ttf OUT.ttf

The face's name table is rewritten as Windows' face has it: "SimSun" in English (and for the
Macintosh platform), "宋体" in Chinese (PRC), so that a system lists it under one name or both as
an English and a Chinese Windows do. The glyphs stay the source's. The result is a test fixture
made in the build tree; it is never installed or shipped.
"""

import sys

from fontTools.ttLib import TTCollection, TTFont

ENGLISH, CHINESE = 0x0409, 0x0804
WINDOWS, UNICODE_BMP = 3, 1
MAC, ROMAN = 1, 0
# Family, subfamily, unique id, full name, PostScript name, typographic family and subfamily.
FAMILY, SUBFAMILY, UNIQUE, FULL, POSTSCRIPT, TYPO_FAMILY, TYPO_SUBFAMILY = 1, 2, 3, 4, 6, 16, 17


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    source, out = sys.argv[1], sys.argv[2]
    font = TTCollection(source).fonts[0] if source.lower().endswith(".ttc") else TTFont(source)
    names = font["name"]
    names.names = [record for record in names.names
                   if record.nameID not in (FAMILY, SUBFAMILY, UNIQUE, FULL, POSTSCRIPT, TYPO_FAMILY, TYPO_SUBFAMILY)]
    for language, family in ((ENGLISH, "SimSun"), (CHINESE, "宋体")):
        for name_id, text in ((FAMILY, family), (SUBFAMILY, "Regular"), (UNIQUE, f"{family} stand-in"),
                              (FULL, family), (POSTSCRIPT, "SimSun")):
            names.setName(text, name_id, WINDOWS, UNICODE_BMP, language)
    for name_id, text in ((FAMILY, "SimSun"), (SUBFAMILY, "Regular"), (FULL, "SimSun"), (POSTSCRIPT, "SimSun")):
        names.setName(text, name_id, MAC, ROMAN, 0)
    font.save(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
