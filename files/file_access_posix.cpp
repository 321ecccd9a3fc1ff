#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/file_access.h"

// POSIX has no sharing modes: "others may read but not write" cannot be asked for here,
// so files are opened without any lock.

namespace z80 {
namespace {

std::string systemReason(int error) {
    return std::strerror(error);
}

std::string procPathOf(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

File File::openSourceForReading(const std::string& path, std::string& reason) {
    // Looked at before it is opened: opening a tape drive or a terminal has effects of
    // its own, and a FIFO would wait for a writer.
    if (!isRegularFile(path, reason)) return File();
    // O_NONBLOCK still, for a path swapped for a FIFO since; fstat below then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = systemReason(errno);
        return File();
    }
    File file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        reason = systemReason(errno);
        return File();
    }
    if (!S_ISREG(info.st_mode)) {
        reason = S_ISDIR(info.st_mode) ? systemReason(EISDIR) : "not a regular file";
        return File();
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return file;
}

File File::createNew(const std::string& path, bool privateMode, std::string& reason) {
    // O_EXCL with O_CREAT fails on any existing name, a dangling link included, so
    // nothing is ever opened through a link here.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
               privateMode ? 0600 : 0666);
    if (fd < 0) {
        reason = systemReason(errno);
        return File();
    }
    return File(fd);
}

File File::createUnnamed(const std::string& folder) {
#ifdef O_TMPFILE
    // The usual defaults (0666 less the umask), as a file made by name gets them.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(),
                          O_TMPFILE | O_WRONLY | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return File();
    File file(fd);
    // linkAs names it through /proc, which a chroot or container may lack: then a named
    // new file instead, before anything is written that could not be given a name.
    if (::access(procPathOf(fd).c_str(), F_OK) == 0) return file;
#else
    (void)folder;
#endif
    return File();
}

bool File::linkAs(const std::string& path, std::string& reason) {
    // An unnamed file is reached for linking through its entry in /proc (AT_EMPTY_PATH
    // would need a privilege ordinary users lack).
    const std::string self = procPathOf(static_cast<int>(handle_));
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    reason = systemReason(errno);
    return false;
}

File File::holdForReplacing(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return fd < 0 ? File() : File(fd);
}

namespace {

// A descriptor of its own for fd, or -1 (no file) with the reason.
int duplicateOf(int fd, std::string& reason) {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) reason = systemReason(errno);
    return copy;
}

}  // namespace

File File::standardInput(std::string& reason) {
    return File(duplicateOf(STDIN_FILENO, reason));
}

File File::standardOutput(std::string& reason) {
    return File(duplicateOf(STDOUT_FILENO, reason));
}

bool File::copyPermissions(std::uint32_t permissions, std::string& reason) {
    if (::fchmod(static_cast<int>(handle_), static_cast<mode_t>(permissions)) == 0) return true;
    reason = systemReason(errno);
    return false;
}

bool File::syncToStorage(std::string& reason) {
    if (::fsync(static_cast<int>(handle_)) == 0) return true;
    reason = systemReason(errno);
    return false;
}

std::int64_t File::size() const {
    struct stat info {};
    if (::fstat(static_cast<int>(handle_), &info) != 0) return -1;
    return static_cast<std::int64_t>(info.st_size);
}

std::ptrdiff_t File::read(void* buffer, std::size_t size, std::string& reason) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(handle_), buffer, size);
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        reason = systemReason(errno);
        return -1;
    }
}

bool File::writeAll(const void* data, std::size_t size, std::string& reason) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(static_cast<int>(handle_), bytes, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            reason = systemReason(errno);
            return false;
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool File::close(std::string& reason) {
    if (handle_ == kNoHandle) return true;
    const int fd = static_cast<int>(handle_);
    handle_ = kNoHandle;
    if (::close(fd) != 0 && errno != EINTR) {
        reason = systemReason(errno);
        return false;
    }
    return true;
}

bool inspectPath(const std::string& path, PathInfo& info, std::string& reason) {
    info = PathInfo();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        reason = systemReason(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        info.kind = PathKind::Link;
    } else if (S_ISDIR(st.st_mode)) {
        info.kind = PathKind::Folder;
    } else if (S_ISREG(st.st_mode)) {
        info.kind = PathKind::RegularFile;
        // Set-id and sticky bits are not carried over to a file someone else may now own.
        info.permissions = static_cast<std::uint32_t>(st.st_mode & 0777);
        // The same test an open for writing makes, root's rights included.
        info.readOnly = ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
    } else {
        info.kind = PathKind::Other;
    }
    return true;
}

bool isRegularFile(const std::string& path, std::string& reason) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        reason = systemReason(errno);
        return false;
    }
    if (S_ISREG(st.st_mode)) return true;
    reason = S_ISDIR(st.st_mode) ? systemReason(EISDIR) : "not a regular file";
    return false;
}

FileIdentity identityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool replacePath(const std::string& from, const std::string& to, bool replaceExisting,
                 std::string& reason) {
    if (replaceExisting) {
        if (::rename(from.c_str(), to.c_str()) == 0) return true;
        reason = systemReason(errno);
        return false;
    }
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) {
        reason = systemReason(errno);
        return false;
    }
#endif
    // A file system without a no-replace rename: a new link fails just the same on any
    // existing name.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST) {
        reason = systemReason(errno);
        return false;
    }
    // Nor links (some network and FUSE file systems): a plain rename, once to is seen to
    // be free still.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        reason = systemReason(EEXIST);
        return false;
    }
    return replacePath(from, to, true, reason);
}

void removeFile(const std::string& path) {
    ::unlink(path.c_str());
}

void preferLargePages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
    // madvise takes whole pages: advise only the 2 MiB-aligned middle of the buffer.
    constexpr std::uintptr_t kLargePage = 2u << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t last = (begin + size) & ~(kLargePage - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

}  // namespace z80
