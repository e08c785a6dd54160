#!/usr/bin/python3
"""Makes a stand-in for one of Windows' own faces from a free one, for the tests under Wine only.

    make-stand-in-face.py SOURCE.ttc|SOURCE.ttf OUT.ttf ENGLISH-NAME [CHINESE-NAME]

The face's name table is rewritten as Windows' face has it: ENGLISH-NAME in English (and for the
Macintosh platform) and, where given, CHINESE-NAME in Chinese (PRC). Windows' Song face is
"SimSun" and "宋体", so that a system lists it under one name or both as an English and a Chinese
Windows do; Arial has an English name only. The glyphs stay the source's. The result is a test
fixture made in the build tree; it is never installed or shipped.
"""

import sys

from fontTools.ttLib import TTCollection, TTFont

ENGLISH, CHINESE = 0x0409, 0x0804
WINDOWS, UNICODE_BMP = 3, 1
MAC, ROMAN = 1, 0
# Family, subfamily, unique id, full name, PostScript name, typographic family and subfamily.
FAMILY, SUBFAMILY, UNIQUE, FULL, POSTSCRIPT, TYPO_FAMILY, TYPO_SUBFAMILY = 1, 2, 3, 4, 6, 16, 17


def main():
    if len(sys.argv) not in (4, 5):
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    source, out, english = sys.argv[1:4]
    chinese = sys.argv[4] if len(sys.argv) == 5 else None
    postscript = english.replace(" ", "")
    font = TTCollection(source).fonts[0] if source.lower().endswith(".ttc") else TTFont(source)
    names = font["name"]
    names.names = [record for record in names.names
                   if record.nameID not in (FAMILY, SUBFAMILY, UNIQUE, FULL, POSTSCRIPT, TYPO_FAMILY, TYPO_SUBFAMILY)]
    for language, family in ((ENGLISH, english), (CHINESE, chinese)):
        if family is None:
            continue
        for name_id, text in ((FAMILY, family), (SUBFAMILY, "Regular"), (UNIQUE, f"{family} stand-in"),
                              (FULL, family), (POSTSCRIPT, postscript)):
            names.setName(text, name_id, WINDOWS, UNICODE_BMP, language)
    for name_id, text in ((FAMILY, english), (SUBFAMILY, "Regular"), (FULL, english), (POSTSCRIPT, postscript)):
        names.setName(text, name_id, MAC, ROMAN, 0)
    font.save(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
