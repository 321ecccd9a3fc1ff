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
        reason =
            S_ISDIR(info.st_mode) ? systemReason(EISDIR) : textOf(FileErrorKind::NotRegularFile);
        return File();
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return file;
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

bool File::copyPermissions(std::uint32_t permissions, FileError& error) {
    const int fd = static_cast<int>(handle_);
    if (::fchmod(fd, static_cast<mode_t>(permissions)) == 0) return true;
    const int cause = errno;
    // A file system that keeps no permission bits: some FUSE drivers have no chmod at all,
    // FAT drivers refuse any change and show one mode for every file. Nothing is lost
    // there when the new file shows the bits the old one showed.
    if (cause == ENOSYS || cause == ENOTSUP || cause == EOPNOTSUPP) return true;
    struct stat info {};
    if (cause == EPERM && ::fstat(fd, &info) == 0 &&
        static_cast<std::uint32_t>(info.st_mode & 0777) == permissions)
        return true;
    error = {FileErrorKind::System, systemReason(cause)};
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

bool isRegularFile(const std::string& path, std::string& reason) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        reason = systemReason(errno);
        return false;
    }
    if (S_ISREG(st.st_mode)) return true;
    reason = S_ISDIR(st.st_mode) ? systemReason(EISDIR) : textOf(FileErrorKind::NotRegularFile);
    return false;
}

FileIdentity identityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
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
