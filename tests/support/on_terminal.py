#!/usr/bin/env python3
"""Runs a command with some of its standard streams on a terminal of its own (a pty),
the others as they are, and writes all that the command writes to the terminal to a
file, as it comes. The exit code is the command's (128 + N when signal N ended it).

usage: on_terminal.py STREAMS LOG COMMAND...   STREAMS: any of 0, 1, 2 ("02": stdin, stderr)
"""
import os
import pty
import sys


def main():
    streams, log, command = sys.argv[1], sys.argv[2], sys.argv[3:]
    master, slave = pty.openpty()
    pid = os.fork()
    if pid == 0:
        os.close(master)
        os.setsid()
        for stream in streams:
            os.dup2(slave, int(stream))
        os.close(slave)
        os.execvp(command[0], command)
    os.close(slave)
    with open(log, "wb") as out:
        while True:
            try:
                data = os.read(master, 65536)
            except OSError:  # EIO: every copy of the terminal's other end is closed
                break
            if not data:
                break
            out.write(data)
            out.flush()
    _, status = os.waitpid(pid, 0)
    sys.exit(os.waitstatus_to_exitcode(status) % 256 if os.WIFEXITED(status)
             else 128 + os.WTERMSIG(status))


main()
