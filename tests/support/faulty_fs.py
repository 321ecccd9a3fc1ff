#!/usr/bin/python3
"""A FUSE file system for tests: the files of a folder, served with the faults of real media.

usage: faulty_fs.py BACKING MOUNTPOINT [options]
  --eio-after N      reads of any file past byte N fail with EIO (a failing card)
  --chmod-error E    chmod answers errno E (ENOSYS: no chmod at all; EPERM: refused)
  --one-mode         every file shows mode 0644 and every folder 0755, whatever was
                     asked (a FAT drive)
  --gate-after N     a read of any file past byte N waits until BACKING/../gate-open
                     exists; BACKING/../gate-reached is made when one first waits, and
                     BACKING/../gate-waits has a line for each read that has waited
  --gate-interruptible
                     a read waiting at the gate also ends, with EINTR, when the thread
                     that asked for it is interrupted (killed, say), as on a share mounted
                     with "intr"; without it the read waits on, as the kernel's own wait
                     for the file system does for any signal that does not kill
Runs in the foreground until unmounted (fusermount -u MOUNTPOINT). Reads are direct, so
each read of the program reaches this file system as it was asked.
"""

import argparse
import errno
import os
import threading
import time

import fusepy


class FaultyFs(fusepy.Operations):
    def __init__(self, backing, options):
        self.root = os.path.realpath(backing)
        self.control = os.path.dirname(self.root)
        self.options = options
        self.gate_lock = threading.Lock()

    def _path(self, path):
        return self.root + path

    def _check(self, call, *args):
        try:
            return call(*args)
        except OSError as e:
            raise fusepy.FuseOSError(e.errno)

    # Metadata
    def getattr(self, path, fh=None):
        st = self._check(os.lstat, self._path(path))
        attrs = {k: getattr(st, k) for k in ("st_atime", "st_ctime", "st_gid", "st_mode",
                                            "st_mtime", "st_nlink", "st_size", "st_uid")}
        if self.options.one_mode:
            kind = attrs["st_mode"] & 0o170000
            if kind == 0o100000:
                attrs["st_mode"] = kind | 0o644
            elif kind == 0o040000:
                attrs["st_mode"] = kind | 0o755
        return attrs

    def access(self, path, mode):
        if not os.access(self._path(path), mode):
            raise fusepy.FuseOSError(errno.EACCES)

    def chmod(self, path, mode):
        if self.options.chmod_error:
            raise fusepy.FuseOSError(getattr(errno, self.options.chmod_error))
        self._check(os.chmod, self._path(path), mode)

    def chown(self, path, uid, gid):
        self._check(os.lchown, self._path(path), uid, gid)

    def utimens(self, path, times=None):
        self._check(os.utime, self._path(path), times)

    def statfs(self, path):
        st = os.statvfs(self._path(path))
        return {k: getattr(st, k) for k in ("f_bavail", "f_bfree", "f_blocks", "f_bsize",
                                           "f_favail", "f_ffree", "f_files", "f_flag",
                                           "f_frsize", "f_namemax")}

    # Names
    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._path(path))

    def readlink(self, path):
        return self._check(os.readlink, self._path(path))

    def symlink(self, target, source):
        self._check(os.symlink, source, self._path(target))

    def link(self, target, source):
        self._check(os.link, self._path(source), self._path(target))

    def mkdir(self, path, mode):
        self._check(os.mkdir, self._path(path), mode)

    def rmdir(self, path):
        self._check(os.rmdir, self._path(path))

    def unlink(self, path):
        self._check(os.unlink, self._path(path))

    def rename(self, old, new):
        self._check(os.rename, self._path(old), self._path(new))

    # Content
    def create(self, path, mode, fi=None):
        flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL
        return self._check(os.open, self._path(path), flags, mode)

    def open(self, path, flags):
        return self._check(os.open, self._path(path), flags & ~(os.O_CREAT | os.O_EXCL))

    def read(self, path, size, offset, fh):
        end = offset + size
        if self.options.gate_after is not None and end > self.options.gate_after:
            self._wait_at_gate()
        if self.options.eio_after is not None and end > self.options.eio_after:
            raise fusepy.FuseOSError(errno.EIO)
        return os.pread(fh, size, offset)

    def _wait_at_gate(self):
        gate = os.path.join(self.control, "gate-open")
        with self.gate_lock:
            reached = os.path.join(self.control, "gate-reached")
            if not os.path.exists(reached):
                open(reached, "w").close()
            # One line for each read that has come to wait, for a test that waits for more
            # than the first.
            with open(os.path.join(self.control, "gate-waits"), "a") as waits:
                waits.write("waiting\n")
        while not os.path.exists(gate):
            if self.options.gate_interruptible and fusepy._libfuse.fuse_interrupted():
                raise fusepy.FuseOSError(errno.EINTR)
            time.sleep(0.02)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        self._check(os.truncate, self._path(path), length)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        self._check(os.fsync, fh)

    def release(self, path, fh):
        os.close(fh)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("backing")
    parser.add_argument("mountpoint")
    parser.add_argument("--eio-after", type=int)
    parser.add_argument("--chmod-error")
    parser.add_argument("--one-mode", action="store_true")
    parser.add_argument("--gate-after", type=int)
    parser.add_argument("--gate-interruptible", action="store_true")
    options = parser.parse_args()
    # intr: the kernel's interrupt of a waiting request reaches the library, which marks
    # the request so that fuse_interrupted() tells.
    interrupts = {"intr": True} if options.gate_interruptible else {}
    # hard_remove: a file replaced or removed while open goes at once, as on a disk,
    # rather than under a hidden name of the library's until it is closed.
    fusepy.FUSE(FaultyFs(options.backing, options), options.mountpoint, foreground=True,
                direct_io=True, hard_remove=True, default_permissions=True,
                allow_other=os.geteuid() == 0, **interrupts)


if __name__ == "__main__":
    main()
