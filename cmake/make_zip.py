#!/usr/bin/env python3
"""Writes a zip archive that is the same bytes from every build of a commit.

    make_zip.py OUT.zip SOURCE_DIR NAME=FILE...

Each FILE is stored as NAME, in the order of the names. Every member has the time of
SOURCE_DATE_EPOCH (from the environment, else the date of SOURCE_DIR's last commit) and
nothing else that depends on the machine or the build: no owner, no permissions, no
extra fields, no comment.
"""

import os
import subprocess
import sys
import time
import zipfile


def source_date_epoch(source_dir):
    value = os.environ.get("SOURCE_DATE_EPOCH")
    if value is None:
        try:
            value = subprocess.run(
                ["git", "-C", source_dir, "log", "-1", "--format=%ct"],
                check=True, capture_output=True, text=True).stdout.strip()
        except (OSError, subprocess.CalledProcessError):
            sys.exit("make_zip.py: not a git checkout: set SOURCE_DATE_EPOCH to the "
                     "release's date (seconds since 1970)")
    return int(value)


def main(argv):
    if len(argv) < 4 or not all("=" in member for member in argv[3:]):
        sys.exit("usage: make_zip.py OUT.zip SOURCE_DIR NAME=FILE...")
    out, source_dir = argv[1], argv[2]
    members = sorted(member.split("=", 1) for member in argv[3:])
    # Zip times are local times without a zone; UTC keeps them independent of the machine.
    # The format starts in 1980 and counts in two-second steps.
    date_time = time.gmtime(max(source_date_epoch(source_dir), 315532800))[:6]

    temporary = out + ".part"
    with zipfile.ZipFile(temporary, "w") as archive:
        for name, path in members:
            info = zipfile.ZipInfo(name, date_time)
            # Windows attributes only, and only "archive", as on any new file there: a plain
            # file wherever it is unpacked, whoever made the zip.
            info.create_system = 0
            info.external_attr = 0x20
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as source:
                archive.writestr(info, source.read(), compresslevel=9)
    os.replace(temporary, out)


if __name__ == "__main__":
    main(sys.argv)
