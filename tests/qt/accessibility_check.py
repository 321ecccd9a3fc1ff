#!/usr/bin/env python3
"""Starts the accessibility bus and the program, and checks the program's tree over AT-SPI.

    accessibility_check.py Z80RECODE     (inside a D-Bus session, with DISPLAY set)

Prints the tree it found and one line per failed check; exits 1 if any failed.
"""

import os
import subprocess
import sys
import time

PROGRAM = sys.argv[1]
# Through the build's emulator where its programs cannot run here (tests/support/test_lib.sh).
EMULATOR = [os.environ["Z80_EMULATOR"]] if os.environ.get("Z80_EMULATOR") else []
TITLE = "dragdrop to recode"
# app/window_layout.h: kSourceViewName, kLineNumbersText, kAutoSaveText.
SOURCE_VIEW_NAME = "Decoded text; drop a file here"
BOX_NAMES = ["Include line numbers", "AutoSave"]


def wait_for(what, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = what()
        if found is not None:
            return found
        time.sleep(0.2)
    return None


def tree(node, depth=0):
    yield depth, node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from tree(child, depth + 1)


def main():
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    # The program's Qt talks AT-SPI once the bus says accessibility is on; screen readers
    # set that, and so does this variable.
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    program = subprocess.Popen(EMULATOR + [PROGRAM], env=environment)
    import pyatspi  # after the bus is there

    def application():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == os.path.basename(PROGRAM) and app.childCount > 0:
                return app
        return None

    failures = []
    try:
        app = wait_for(application)
        if app is None:
            print("FAIL: the program never showed on the accessibility bus")
            return 1
        # The controls are made after the window is shown: wait for the last of them.
        wait_for(lambda: True if any(n.name == BOX_NAMES[-1] for _, n in tree(app)) else None)
        nodes = list(tree(app))
        for depth, node in nodes:
            print(f"{'  ' * depth}{node.getRoleName()} {node.name!r}")

        def named(role, name):
            return [n for _, n in nodes if n.getRole() == role and n.name == name]

        top = [app.getChildAtIndex(i) for i in range(app.childCount)]
        if [(w.getRole(), w.name) for w in top] != [(pyatspi.ROLE_FRAME, TITLE)]:
            failures.append(f"the one window is a frame named {TITLE!r}")
        if len(named(pyatspi.ROLE_TEXT, SOURCE_VIEW_NAME)) != 1:
            failures.append(f"one text area named {SOURCE_VIEW_NAME!r}")
        elif not named(pyatspi.ROLE_TEXT, SOURCE_VIEW_NAME)[0].getState().contains(
                pyatspi.STATE_EDITABLE):
            failures.append("the text area is editable")
        for box in BOX_NAMES:
            if len(named(pyatspi.ROLE_CHECK_BOX, box)) != 1:
                failures.append(f"one check box named {box!r}")
        unnamed = [n.getRoleName() for _, n in nodes
                   if n.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_CHECK_BOX) and not n.name]
        if unnamed:
            failures.append(f"no control without a name: {unnamed}")
    finally:
        program.terminate()
        program.wait(10)
        launcher.terminate()
        launcher.wait(10)
    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
