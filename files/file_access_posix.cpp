#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "files/file_access.h"

// POSIX has no sharing modes: "others may read but not write" cannot be asked for here,
// so files are opened without any lock.

namespace z80 {
namespace {

// Why what st describes is no regular file, for operation.
FileError notRegularFile(const struct stat& st, FileOperation operation) {
    if (S_ISDIR(st.st_mode)) return {FileErrorKind::IsFolder, EISDIR, operation};
    return {FileErrorKind::NotRegularFile, 0, operation};
}

// Who the file st describes is: two files are the same when device and inode are.
FileIdentity identityFrom(const struct stat& st) {
    return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool sameRegularFile(const struct stat& a, const struct stat& b) {
    return S_ISREG(a.st_mode) && S_ISREG(b.st_mode) && identityFrom(a) == identityFrom(b);
}

}  // namespace

File File::openSourceForReading(const std::string& path, FileError& error) {
    // Looked at before it is opened: opening a tape drive or a terminal has effects of
    // its own, and a FIFO would wait for a writer.
    if (!isRegularFile(path, error)) return File();
    // O_NONBLOCK still, for a path swapped for a FIFO since; fstat below then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = systemError(errno, FileOperation::Open);
        return File();
    }
    File file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = systemError(errno, FileOperation::Inspect);
        return File();
    }
    if (!S_ISREG(info.st_mode)) {
        error = notRegularFile(info, FileOperation::Open);
        return File();
    }
    // Blocking again. Of the flags F_SETFL sets, the open asked for O_NONBLOCK alone: no
    // F_GETFL is needed to keep the others.
    ::fcntl(fd, F_SETFL, 0);
    return file;
}

namespace {

// A descriptor of its own for fd, or -1 (no file) with the error.
int duplicateOf(int fd, FileError& error) {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) error = systemError(errno, FileOperation::Open);
    return copy;
}

}  // namespace

File File::standardInput(FileError& error) {
    return File(duplicateOf(STDIN_FILENO, error));
}

File File::standardOutput(FileError& error) {
    return File(duplicateOf(STDOUT_FILENO, error));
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
    error = systemError(cause, FileOperation::SetPermissions);
    return false;
}

bool File::syncToStorage(FileError& error) {
    if (::fsync(static_cast<int>(handle_)) == 0) return true;
    error = systemError(errno, FileOperation::Sync);
    return false;
}

const std::uint64_t File::kWriteBackStretch = 2u << 20;

void File::writeBack(std::uint64_t offset, std::uint64_t size, bool wait) {
#ifdef SYNC_FILE_RANGE_WRITE
    const unsigned flags = SYNC_FILE_RANGE_WRITE |
                           (wait ? SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WAIT_AFTER : 0u);
    // A failure is the later sync's to report.
    ::sync_file_range(static_cast<int>(handle_), static_cast<off_t>(offset),
                      static_cast<off_t>(size), flags);
#else
    (void)offset;
    (void)size;
    (void)wait;
#endif
}

bool File::deleteOnClose(bool, FileError&) {
    return false;
}

std::int64_t File::size() const {
    struct stat info {};
    if (::fstat(static_cast<int>(handle_), &info) != 0) return -1;
    return static_cast<std::int64_t>(info.st_size);
}

std::ptrdiff_t File::read(void* buffer, std::size_t size, FileError& error) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(handle_), buffer, size);
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        error = systemError(errno, FileOperation::Read);
        return -1;
    }
}

std::ptrdiff_t File::readAt(void* buffer, std::size_t size, std::uint64_t offset,
                            FileError& error) {
    for (;;) {
        const ssize_t got =
            ::pread(static_cast<int>(handle_), buffer, size, static_cast<off_t>(offset));
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        error = systemError(errno, FileOperation::Read);
        return -1;
    }
}

bool File::writeAll(const void* data, std::size_t size, FileError& error) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(static_cast<int>(handle_), bytes, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            error = systemError(errno, FileOperation::Write);
            return false;
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool File::close(FileError& error) {
    if (handle_ == kNoHandle) return true;
    const int fd = static_cast<int>(handle_);
    handle_ = kNoHandle;
    if (::close(fd) != 0 && errno != EINTR) {
        error = systemError(errno, FileOperation::Close);
        return false;
    }
    return true;
}

bool isRegularFile(const std::string& path, FileError& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = systemError(errno, FileOperation::Inspect);
        return false;
    }
    if (S_ISREG(st.st_mode)) return true;
    error = notRegularFile(st, FileOperation::Inspect);
    return false;
}

FileIdentity identityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return identityFrom(st);
}

bool pathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool isStandardOutput(const std::string& path) {
    struct stat output {};
    struct stat file {};
    return ::fstat(STDOUT_FILENO, &output) == 0 && ::stat(path.c_str(), &file) == 0 &&
           sameRegularFile(output, file);
}

bool standardInputIsStandardOutput() {
    struct stat output {};
    struct stat input {};
    return ::fstat(STDOUT_FILENO, &output) == 0 && ::fstat(STDIN_FILENO, &input) == 0 &&
           sameRegularFile(output, input);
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
