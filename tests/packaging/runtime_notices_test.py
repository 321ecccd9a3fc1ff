#!/usr/bin/env python3
"""Every runtime library linked into a shipped program is named in its licence notices.

    runtime_notices_test.py NOTICES SOURCE_DIR BUILD_DIR LINK_MAP...

Reads the linker maps of the programs: the objects loaded and the archives the linker
took members from, other than the project's own (under SOURCE_DIR or BUILD_DIR), are the
runtime parts each program holds. NOTICES (the zip's THIRD-PARTY-NOTICES.txt, the
Debian copyright file) must name each of them by its file name.
"""

import os
import re
import sys
import unittest

NOTICES, SOURCE_DIR, BUILD_DIR = sys.argv[1:4]
MAPS = sys.argv[4:]


def linked_runtime_files(map_path):
    """The file names of the outside objects and archives a program was made of."""
    own = (os.path.realpath(SOURCE_DIR) + os.sep, os.path.realpath(BUILD_DIR) + os.sep)
    with open(map_path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    # "Archive member included to satisfy reference by file (symbol)": lines that start
    # with archive(member); "LOAD path": every input, archives used or not.
    members = re.findall(r"^(\S+\.a)\(", text, re.M)
    objects = re.findall(r"^LOAD (\S+\.o(?:bj)?)$", text, re.M)
    files = set()
    for path in members + objects:
        if not os.path.isabs(path):
            continue  # relative inputs are the build's own
        real = os.path.realpath(path)
        if not real.startswith(own):
            files.add(os.path.basename(path))
    return files


class RuntimeNotices(unittest.TestCase):
    def test_every_linked_runtime_library_has_a_notice(self):
        with open(NOTICES, encoding="utf-8") as f:
            notices = f.read()
        named = set(re.findall(r"[\w.+-]+\.(?:a|o)\b", notices))
        for map_path in MAPS:
            files = linked_runtime_files(map_path)
            program = os.path.basename(map_path)
            print(f"{program}: {' '.join(sorted(files))}")
            with self.subTest(program=program):
                # The C runtime's start-up code is always there: the map was read.
                self.assertTrue(any(name.startswith("crt") for name in files), files)
                self.assertEqual(sorted(files - named), [],
                                 f"linked into {program} but not named in {NOTICES}")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
