/*
 * Implements File and the large page hint with POSIX calls. The open functions return an empty
 * File and set reason on failure; reading, writing and closing report through their result and
 * reason. Calls cut short by a signal are repeated, except close.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "file_access.h"

// POSIX has no sharing modes: "others may read but not write" cannot be asked for here,
// so files are opened without any lock.

namespace z80 {
namespace {

std::string systemReason(int error) {
    return std::strerror(error);
}

}  // namespace

File File::openSourceForReading(const std::string& path, std::string& reason) {
    // O_NONBLOCK keeps a FIFO from blocking the open; the type check below then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = systemReason(errno);
        return File();
    }
    File file(fd);
    // fstat asks about the open descriptor, not the path, so the checks hold for the very file
    // that will be read.
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        reason = systemReason(errno);
        return File();
    }
    // Opening a folder read-only succeeds on POSIX, so it has to be refused here.
    if (S_ISDIR(info.st_mode)) {
        reason = systemReason(EISDIR);
        return File();
    }
    if (!S_ISREG(info.st_mode)) {
        reason = "not a regular file";
        return File();
    }
    // The flag was only needed for the open, so later reads run in the normal blocking mode.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return file;
}

File File::createReplacing(const std::string& path, std::string& reason) {
    // An existing file is emptied by the open itself. The mode 0666, less the umask, applies only
    // to a new file.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = systemReason(errno);
        return File();
    }
    return File(fd);
}

File File::openExistingTruncated(const std::string& path, std::string& reason) {
    // Without O_CREAT a missing file is an error and is not made.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = systemReason(errno);
        return File();
    }
    return File(fd);
}

std::int64_t File::size() const {
    struct stat info {};
    if (::fstat(static_cast<int>(handle_), &info) != 0) return -1;
    return static_cast<std::int64_t>(info.st_size);
}

// Returns 0 at the end of the file and may return fewer bytes than asked for, so a caller that
// wants a full buffer must call again.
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
        // write may take only part: if 60 of 100 bytes go out, the next round sends the other 40.
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool File::close(std::string& reason) {
    if (handle_ == kNoHandle) return true;
    const int fd = static_cast<int>(handle_);
    // The handle is cleared before the call, so a second close does nothing even if this one
    // fails. After EINTR the descriptor may already be released and its number reused, so close is
    // not repeated.
    handle_ = kNoHandle;
    if (::close(fd) != 0 && errno != EINTR) {
        reason = systemReason(errno);
        return false;
    }
    return true;
}

void preferLargePages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
    // madvise takes whole pages: advise only the 2 MiB-aligned middle of the buffer.
    constexpr std::uintptr_t kLargePage = 2u << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // The start is rounded up and the end down: 6 MiB starting at 3 MiB gives 4 to 8 MiB. A buffer
    // under 2 MiB never holds a whole large page and is left alone. The result is ignored, as this
    // is only a hint.
    const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t last = (begin + size) & ~(kLargePage - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

}  // namespace z80
