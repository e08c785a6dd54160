#!/usr/bin/python3
"""The checks of packaging/notices/notices.py: first on small linker maps and zips made here to
show each fault, then on the map of the executable this build linked.

    test_notices.py --build linux|windows --map app/verdanth.map [--exe app/verdanth]
"""
import argparse
import io
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(TOP, "packaging", "notices"))
import notices  # noqa: E402

ARGS = None

# A map as GNU ld writes it: a member whose archive's name is long enough to push the reference
# onto a line of its own, one that keeps it on its line, the shared libraries --as-needed took,
# and the inputs it loaded.
MAP = """\
Archive member included to satisfy reference by file (symbol)

/usr/lib/gcc/x86_64-w64-mingw32/12-posix/../../../../x86_64-w64-mingw32/lib/../lib/libmingwex.a(lib64_libmingwex_a-mingw_vfprintf.o)
                              CMakeFiles/verdanth.dir/main.cpp.obj (__mingw_vfprintf)
/opt/qt/lib/libQt6Core.a(qhash.cpp.obj)
                              app/libverdanth_app.a(Unit1.cpp.obj) (qHash)
app/libverdanth_app.a(Unit1.cpp.obj)
                              CMakeFiles/verdanth.dir/main.cpp.obj (TForm1::TForm1())
/opt/qt/lib/libQt6Core.a(q.obj)  /opt/qt/lib/libQt6Gui.a(x.obj) (qt_q)

As-needed library included to satisfy reference by file (symbol)

libQt6Core.so.6               app/libverdanth_app.a(Unit1.cpp.o)

Discarded input sections

 .text          0x0000000000000000        0x0 CMakeFiles/verdanth.dir/main.cpp.obj

Linker script and memory map

LOAD /usr/lib/gcc/x86_64-w64-mingw32/12-posix/../../../../x86_64-w64-mingw32/lib/../lib/crt2.o
LOAD CMakeFiles/verdanth.dir/main.cpp.obj
LOAD app/libverdanth_app.a
LOAD /opt/qt/lib/objects-Release/Gui_resources_1/.rcc/qrc_qpdf_init.cpp.obj
LOAD /opt/qt/lib/libQt6Core.a
LOAD /usr/lib/x86_64-linux-gnu/libQt6Core.so.6.4.2
LOAD /usr/lib/x86_64-linux-gnu/libc.so
"""

PARTS = [
    {"id": "verdanth", "name": "Verdanth", "licence": "GPL-3.0-or-later", "texts": ["GPL-3.0.txt"],
     "source": "here", "copyright": "2013 Verdanth <info@example.com>", "files": ["*"]},
    {"id": "qt", "name": "Qt", "licence": "LGPL-3.0-only", "texts": ["LGPL-3.0.txt", "GPL-3.0.txt"],
     "source": "there", "windows": ["libQt6Core.a", "objects-Release/*"]},
    {"id": "mingw", "name": "MinGW-w64", "licence": "ZPL-2.1", "texts": ["mingw-w64.txt"], "source": "there",
     "windows": ["/usr/*-w64-mingw32/lib/*", "crt2.o"]},
]


def write(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


class MapAndList(unittest.TestCase):
    def setUp(self):
        # As the build writes it: app/verdanth.map in the build tree.
        self.folder = tempfile.TemporaryDirectory()
        os.mkdir(os.path.join(self.folder.name, "app"))
        self.map = write(self.folder.name, "app/verdanth.map", MAP)

    def tearDown(self):
        self.folder.cleanup()

    def test_the_map_reads_as_the_linker_wrote_it(self):
        self.assertEqual([str(item) for item in notices.read_map(self.map)], [
            "/usr/x86_64-w64-mingw32/lib/libmingwex.a(lib64_libmingwex_a-mingw_vfprintf.o)",
            "/opt/qt/lib/libQt6Core.a(qhash.cpp.obj)",
            "app/libverdanth_app.a(Unit1.cpp.obj)",
            "/opt/qt/lib/libQt6Core.a(q.obj)",
            "/usr/x86_64-w64-mingw32/lib/crt2.o",
            "CMakeFiles/verdanth.dir/main.cpp.obj",
            "/opt/qt/lib/objects-Release/Gui_resources_1/.rcc/qrc_qpdf_init.cpp.obj",
        ])

    def test_every_input_belongs_to_a_part(self):
        owners, parts = notices.check(PARTS, "windows", notices.read_map(self.map))
        self.assertEqual([part["id"] for part in parts], ["verdanth", "qt", "mingw"])
        self.assertEqual({str(item): ids for item, ids in owners}["/opt/qt/lib/libQt6Core.a(qhash.cpp.obj)"], ["qt"])

    def test_the_build_tree_is_the_programs_own_by_any_name(self):
        tree = os.path.realpath(self.folder.name)
        text = MAP.replace("\nAs-needed", f"{tree}/data/libverdanth_data.a(sqlite.cpp.obj)\n\nAs-needed")
        text += f"LOAD {tree}/CMakeFiles/verdanth.dir/verdanth.rc.res\nLOAD {tree}x/elsewhere.obj\n"
        path = write(tree, "app/verdanth.map", text)
        inputs = {str(item): item.own for item in notices.read_map(path)}
        self.assertTrue(inputs[f"{tree}/data/libverdanth_data.a(sqlite.cpp.obj)"])
        self.assertTrue(inputs[f"{tree}/CMakeFiles/verdanth.dir/verdanth.rc.res"])
        self.assertFalse(inputs[f"{tree}x/elsewhere.obj"])

    def faults_data(self):
        return [
            # what the map holds beside the fixture's, how the list is changed, what the fault names
            ("an archive no part names", "/opt/other/libfoo.a(foo.o)\n", None,
             "/opt/other/libfoo.a(foo.o) is linked"),
            ("an object no part names", "", "LOAD /opt/other/extra.o\n", "/opt/other/extra.o is linked"),
            ("a part that is not linked", "", None, "png is listed for the windows build, but its map shows none"),
            ("a member that only looks like a listed archive", "/opt/qt/lib/libQt6CoreExtra.a(z.obj)\n", None,
             "libQt6CoreExtra.a(z.obj) is linked"),
        ]

    def test_faults(self):
        for what, member, load, fault in self.faults_data():
            with self.subTest(what):
                text = MAP.replace("\nAs-needed", member + "\nAs-needed") + (load or "")
                parts = PARTS + ([{"id": "png", "name": "libpng", "licence": "Libpng", "texts": ["libpng.txt"],
                                   "source": "there", "windows": ["libQt6BundledLibpng.a"]}]
                                 if "not linked" in what else [])
                with self.assertRaises(notices.Fault) as raised:
                    notices.check(parts, "windows", notices.read_map(write(self.folder.name, "app/faulty.map", text)))
                self.assertIn(fault, str(raised.exception))

    def test_anothers_files_in_this_tree_travel_with_every_build(self):
        tables = {"id": "tables", "name": "Character tables", "licence": "FTL", "texts": ["FreeType-FTL.txt"],
                  "source": "there", "files": ["data/tables/*"]}
        _, parts = notices.check(PARTS + [tables], "windows", notices.read_map(self.map))
        self.assertIn("tables", [part["id"] for part in parts])
        self.assertIn("FreeType-FTL.txt", dict(notices.licence_files(parts)))

    def test_not_a_map(self):
        with self.assertRaises(notices.Fault) as raised:
            notices.read_map(write(self.folder.name, "app/empty.map", "nothing here\n"))
        self.assertIn("is it a linker map?", str(raised.exception))

    def test_the_list_itself(self):
        parts = notices.load()
        self.assertEqual(parts[0]["id"], "verdanth")
        for part in parts:
            with self.subTest(part["id"]):
                self.assertTrue(part.get("linux") or part.get("windows") or part.get("files"),
                                "a part found in no build")


class Copyright(unittest.TestCase):
    def test_a_part_of_the_tree_gets_its_stanza_and_licence_text(self):
        extra = {"id": "tables", "name": "Character tables", "licence": "FTL", "texts": ["FreeType-FTL.txt"],
                 "source": "there", "copyright": "2022 Someone", "files": ["data/tables/*"]}
        text = notices.copyright_file(notices.load() + [extra], "https://www.example.com")
        stanzas = text.split("\n\n")
        self.assertIn("Files: data/tables/*\nCopyright: 2022 Someone\nLicense: FTL\nComment: Character tables", stanzas)
        licence = [s for s in stanzas if s.startswith("License: FTL\n")]
        self.assertEqual(len(licence), 1)
        self.assertIn(" The FreeType Project LICENSE", licence[0])

    def test_every_licence_named_has_its_paragraph(self):
        text = notices.copyright_file(notices.load(), "https://www.example.com")
        named = {line.split(": ", 1)[1] for line in text.splitlines() if line.startswith("License: ")}
        standalone = {s.split("\n")[0].split(": ", 1)[1] for s in text.split("\n\n") if s.startswith("License: ")}
        self.assertEqual(named, standalone)
        for line in text.splitlines():
            self.assertLessEqual(len(line), 80, line)


class Zip(unittest.TestCase):
    def zip(self, licences, readme):
        data = io.BytesIO()
        with zipfile.ZipFile(data, "w") as archive:
            archive.writestr("verdanth.exe", b"MZ")
            archive.writestr("README.txt", notices.windows_text(readme.encode("utf-8")))
            for name, path in licences:
                with open(path, "rb") as f:
                    archive.writestr("LICENSES/" + name, notices.windows_text(f.read()))
        data.seek(0)
        return data

    def test_faults(self):
        parts = PARTS
        licences = notices.licence_files(parts)
        readme = "LGPL scripts/windows LICENSES\n" + "".join(f"  {part['name']}\n" for part in parts)
        notices.check_zip(parts, self.zip(licences, readme))
        cases = [
            ("a licence text missing", licences[1:], readme, "lacks LICENSES/GPL-3.0.txt"),
            ("a part not named", licences, readme.replace("  Qt\n", ""), "does not name Qt"),
            ("a licence text of no part", licences + [("zlib.txt", os.path.join(notices.LICENSES, "zlib.txt"))],
             readme, "licence texts of no part linked: LICENSES/zlib.txt"),
            ("no word of relinking", licences, readme.replace("scripts/windows", ""), "never says scripts/windows"),
            ("a licence text not the one listed", [(licences[0][0], licences[1][1])] + licences[1:], readme,
             "LICENSES/GPL-3.0.txt is not the text in"),
        ]
        for what, names, text, fault in cases:
            with self.subTest(what):
                with self.assertRaises(notices.Fault) as raised:
                    notices.check_zip(parts, self.zip(names, text))
                self.assertIn(fault, str(raised.exception))


class ThisBuild(unittest.TestCase):
    def test_the_executable_links_only_listed_parts(self):
        owners, parts = notices.linked_parts(ARGS.build, ARGS.map, ARGS.exe)
        ids = [part["id"] for part in parts]
        self.assertIn("qt", ids)
        self.assertIn("sqlite", ids)
        # The program's own code is in the map too, not only what it links.
        self.assertTrue(any(item.own for item, _ in owners))


class ThisBuildsZip(unittest.TestCase):
    def setUp(self):
        if ARGS.build != "windows":
            self.skipTest("a zip is made of a Windows build")

    def test_the_zip_of_this_executable_carries_its_notices(self):
        exe = os.path.join(os.path.dirname(os.path.abspath(ARGS.map)), "verdanth.exe")
        with tempfile.TemporaryDirectory() as folder:
            output = os.path.join(folder, "verdanth-1.0-windows-x64.zip")
            result = subprocess.run(
                [sys.executable, os.path.join(TOP, "packaging", "windows", "make-zip.py"), "--version", "1.0",
                 "--arch", "x64", "--exe", exe, "--map", ARGS.map,
                 "--readme", os.path.join(TOP, "packaging", "windows", "README.txt.in"),
                 "--source", "verdanth-1.0-source.tar.gz", "--epoch", "0", "--output", output],
                capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            _, parts = notices.linked_parts("windows", ARGS.map)
            notices.check_zip(parts, output)
            with zipfile.ZipFile(output) as archive:
                readme = archive.read("README.txt").decode("utf-8-sig")
            self.assertNotRegex(readme, r"@[A-Z_]+@", "a placeholder left in the readme")
            words = " ".join(readme.split())
            for part in parts:
                self.assertIn(f"Licence: {part['licence']}", words)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", choices=notices.BUILDS, required=True)
    parser.add_argument("--map", required=True)
    parser.add_argument("--exe")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
