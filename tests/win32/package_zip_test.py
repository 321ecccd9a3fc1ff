#!/usr/bin/env python3
"""The Windows release zip, as the package target makes it.

    package_zip_test.py CMAKE BUILD_DIR ZIP LICENSE SOURCE_DIR PROGRAM.exe...

Makes the zip twice, in two time zones, and checks: the same bytes both times; the five
members, flat and sorted; the programs as built, with no link time and no source or build
folder in them; CR LF text; one fixed time, from SOURCE_DATE_EPOCH or the last commit;
nothing else that could differ between machines. (runtime_notices_test.py checks what the
notices say.)
"""

import os
import struct
import subprocess
import sys
import time
import unittest
import zipfile

CMAKE, BUILD_DIR, ZIP, LICENSE, SOURCE_DIR = sys.argv[1:6]
PROGRAMS = sys.argv[6:]


def make_zip(time_zone):
    environment = dict(os.environ, TZ=time_zone)
    subprocess.run([CMAKE, "--build", BUILD_DIR, "--target", "package"], check=True,
                   env=environment, stdout=subprocess.DEVNULL)
    with open(ZIP, "rb") as archive:
        return archive.read()


def expected_epoch():
    if "SOURCE_DATE_EPOCH" in os.environ:
        return int(os.environ["SOURCE_DATE_EPOCH"])
    return int(subprocess.run(["git", "-C", SOURCE_DIR, "log", "-1", "--format=%ct"],
                              check=True, capture_output=True, text=True).stdout)


def pe_time_stamp(image):
    header = struct.unpack_from("<I", image, 0x3C)[0]
    assert image[header:header + 4] == b"PE\0\0", "not a PE file"
    return struct.unpack_from("<I", image, header + 8)[0]


class PackageZip(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.first = make_zip("UTC")
        cls.second = make_zip("KIR-14")  # POSIX for UTC+14, no tzdata needed: local times show
        cls.archive = zipfile.ZipFile(ZIP)

    def test_same_bytes_in_every_time_zone(self):
        self.assertEqual(self.first, self.second)

    def test_five_members_flat_and_sorted(self):
        self.assertEqual(self.archive.namelist(),
                         ["LICENSE.txt", "README.txt", "THIRD-PARTY-NOTICES.txt",
                          "z80recode-cli.exe", "z80recode.exe"])

    def test_programs_as_built_with_no_time_stamp(self):
        for path in PROGRAMS:
            with self.subTest(program=os.path.basename(path)):
                with open(path, "rb") as built:
                    image = built.read()
                self.assertEqual(self.archive.read(os.path.basename(path)), image)
                self.assertEqual(pe_time_stamp(image), 0)

    def test_no_source_or_build_folder_in_any_member(self):
        folders = {os.path.realpath(SOURCE_DIR), os.path.realpath(BUILD_DIR)}
        for name in self.archive.namelist():
            data = self.archive.read(name)
            for folder in folders:
                for encoding in ("utf-8", "utf-16-le"):
                    with self.subTest(member=name, folder=folder, encoding=encoding):
                        self.assertNotIn(folder.encode(encoding), data)

    def test_text_has_cr_lf_line_ends(self):
        for name in ("README.txt", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"):
            with self.subTest(member=name):
                text = self.archive.read(name)
                self.assertTrue(text.endswith(b"\r\n"))
                self.assertEqual(text.count(b"\n"), text.count(b"\r\n"))
                self.assertEqual(text.count(b"\r"), text.count(b"\r\n"))
        with open(LICENSE, "rb") as licence:
            self.assertEqual(self.archive.read("LICENSE.txt"),
                             licence.read().replace(b"\n", b"\r\n"))

    def test_every_member_has_the_commit_time_and_nothing_of_the_machine(self):
        # DOS times count in two-second steps.
        commit = list(time.gmtime(expected_epoch())[:6])
        commit[5] -= commit[5] % 2
        for info in self.archive.infolist():
            with self.subTest(member=info.filename):
                self.assertEqual(list(info.date_time), commit)
                self.assertEqual(info.extra, b"")
                self.assertEqual(info.comment, b"")
                self.assertEqual(info.create_system, 0)  # Windows attributes, no Unix owner
                self.assertEqual(info.external_attr, 0x20)
        self.assertEqual(self.archive.comment, b"")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
