#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "files/folder.h"

namespace z80 {
namespace {

FileError errorOf(int cause, FileOperation operation) {
    return {cause == EROFS ? FileErrorKind::ReadOnlyFileSystem : FileErrorKind::System, cause,
            operation};
}

// What st describes, the one rule for every look at a name in a folder.
PathKind kindOf(const struct stat& st) {
    return S_ISLNK(st.st_mode)   ? PathKind::Link
           : S_ISDIR(st.st_mode) ? PathKind::Folder
           : S_ISREG(st.st_mode) ? PathKind::RegularFile
                                 : PathKind::Other;
}

// O_PATH asks for no right to read a folder's list, only to work inside it.
#ifdef O_PATH
constexpr int kFolderAccess = O_PATH;
#else
constexpr int kFolderAccess = O_RDONLY;
#endif

std::string procPathOf(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

void Folder::close() {
    if (handle_ != kNoHandle) ::close(static_cast<int>(handle_));
    handle_ = kNoHandle;
}

Folder Folder::open(const std::string& path, FileError& error) {
    const int fd = ::open(path.empty() ? "." : path.c_str(),
                          kFolderAccess | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    Folder folder;
    if (fd < 0) {
        error = errorOf(errno, FileOperation::Open);
        return folder;
    }
    folder.handle_ = fd;
    return folder;
}

Folder Folder::openInside(const std::string& name, bool make, FileError& error) const {
    const int fd = static_cast<int>(handle_);
    // A folder another job has just made is as good as one made here.
    if (make && ::mkdirat(fd, name.c_str(), 0777) != 0 && errno != EEXIST) {
        error = errorOf(errno, FileOperation::Create);
        return Folder();
    }
    // O_NOFOLLOW: a link named name fails (ELOOP, or ENOTDIR with O_PATH) instead of
    // being followed.
    const int inside =
        ::openat(fd, name.c_str(), kFolderAccess | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    Folder folder;
    if (inside < 0) {
        error = errorOf(errno == ELOOP ? ENOTDIR : errno, FileOperation::Open);
        return folder;
    }
    folder.handle_ = inside;
    return folder;
}

bool Folder::isOnReadOnlyFileSystem() const {
    struct statvfs info {};
    return ::fstatvfs(static_cast<int>(handle_), &info) == 0 && (info.f_flag & ST_RDONLY) != 0;
}

bool Folder::inspect(const std::string& name, PathInfo& info, FileError& error) const {
    const int fd = static_cast<int>(handle_);
    info = PathInfo();
    struct stat st {};
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return true;
        error = errorOf(errno, FileOperation::Inspect);
        return false;
    }
    info.kind = kindOf(st);
    if (info.kind == PathKind::RegularFile) {
        // Set-id and sticky bits are not carried over to a file someone else may now own.
        info.permissions = static_cast<std::uint32_t>(st.st_mode & 0777);
        // The same test an open for writing makes, root's rights included. A file system
        // mounted read-only fails it too, but that is no fault of the file's.
        info.readOnly = ::faccessat(fd, name.c_str(), W_OK, AT_EACCESS) != 0 && errno != EROFS;
    }
    return true;
}

bool Folder::list(std::vector<FolderEntry>& entries, FileError& error) const {
    entries.clear();
    // The handle may be one that lists nothing (O_PATH): "." through it is this folder,
    // opened for reading its list.
    const int fd = ::openat(static_cast<int>(handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* const folder = fd < 0 ? nullptr : ::fdopendir(fd);
    if (folder == nullptr) {
        error = systemError(errno, FileOperation::Open);
        if (fd >= 0) ::close(fd);
        return false;
    }
    int cause = 0;
    FileOperation step = FileOperation::Read;
    for (errno = 0; const dirent* entry = ::readdir(folder); errno = 0) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        PathKind kind = PathKind::Missing;  // gone since it was listed
        if (::fstatat(::dirfd(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            kind = kindOf(st);
        } else if (errno != ENOENT) {
            // Listed but not entered (no search right): nothing in it could be opened.
            cause = errno;
            step = FileOperation::Open;
            break;
        }
        entries.push_back({name, kind});
    }
    if (cause == 0) cause = errno;
    ::closedir(folder);
    if (cause != 0) {
        entries.clear();
        error = systemError(cause, step);
        return false;
    }
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return true;
}

File Folder::openSource(const std::string& name, FileError& error) const {
    const int folder = static_cast<int>(handle_);
    // Looked at first, as File::openSourceForReading does: opening a device has effects of
    // its own. O_NOFOLLOW and O_NONBLOCK still, for a name swapped meanwhile.
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        error = systemError(errno, FileOperation::Inspect);
        return File();
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode)
                    ? FileError{FileErrorKind::IsFolder, EISDIR, FileOperation::Open}
                    : FileError{FileErrorKind::NotRegularFile, 0, FileOperation::Open};
        return File();
    }
    const int fd =
        ::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno == ELOOP ? FileError{FileErrorKind::NotRegularFile, 0, FileOperation::Open}
                               : systemError(errno, FileOperation::Open);
        return File();
    }
    File file(fd);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = {FileErrorKind::NotRegularFile, 0, FileOperation::Open};
        return File();
    }
    // Blocking again. Of the flags F_SETFL sets, the open asked for O_NONBLOCK alone: no
    // F_GETFL is needed to keep the others.
    ::fcntl(fd, F_SETFL, 0);
    return file;
}

FileIdentity Folder::identity() const {
    struct stat st {};
    if (::fstat(static_cast<int>(handle_), &st) != 0) return {};
    return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

File Folder::createNew(const std::string& name, bool privateMode, FileError& error) const {
    // O_EXCL with O_CREAT fails on any existing name, a dangling link included, so
    // nothing is ever opened through a link here.
    const int fd = ::openat(static_cast<int>(handle_), name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                            privateMode ? 0600 : 0666);
    if (fd < 0) {
        error = errorOf(errno, FileOperation::Create);
        return File();
    }
    return File(fd);
}

File Folder::createUnnamed(bool privateMode) const {
#ifdef O_TMPFILE
    // Without privateMode, the usual defaults (0666 less the umask), as a file made by
    // name gets them.
    const int fd = ::openat(static_cast<int>(handle_), ".",
                            O_TMPFILE | O_WRONLY | O_NOCTTY | O_CLOEXEC, privateMode ? 0600 : 0666);
    if (fd < 0) return File();
    File file(fd);
    // link names it through /proc, which a chroot or container may lack: then a named
    // new file instead, before anything is written that could not be given a name.
    static const bool procThere = ::access(procPathOf(fd).c_str(), F_OK) == 0;
    if (procThere) return file;
#else
    (void)privateMode;
#endif
    return File();
}

bool Folder::link(const File& unnamed, const std::string& name, FileError& error) const {
    // An unnamed file is reached for linking through its entry in /proc (AT_EMPTY_PATH
    // would need a privilege ordinary users lack).
    const std::string self = procPathOf(static_cast<int>(unnamed.handle_));
    if (::linkat(AT_FDCWD, self.c_str(), static_cast<int>(handle_), name.c_str(),
                 AT_SYMLINK_FOLLOW) == 0)
        return true;
    error = errorOf(errno, FileOperation::Link);
    return false;
}

bool Folder::rename(const std::string& from, const std::string& to, bool replaceExisting,
                    FileError& error) const {
    const int fd = static_cast<int>(handle_);
    if (replaceExisting) {
        if (::renameat(fd, from.c_str(), fd, to.c_str()) == 0) return true;
        error = errorOf(errno, FileOperation::Rename);
        return false;
    }
#ifdef RENAME_NOREPLACE
    if (::renameat2(fd, from.c_str(), fd, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) {
        error = errorOf(errno, FileOperation::Rename);
        return false;
    }
#endif
    // A file system without a no-replace rename: a new link fails just the same on any
    // existing name.
    if (::linkat(fd, from.c_str(), fd, to.c_str(), 0) == 0) {
        ::unlinkat(fd, from.c_str(), 0);
        return true;
    }
    if (errno == EEXIST) {
        error = errorOf(errno, FileOperation::Rename);
        return false;
    }
    // Nor links (some network and FUSE file systems): a plain rename, once to is seen to
    // be free still.
    struct stat st {};
    if (::fstatat(fd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        error = errorOf(EEXIST, FileOperation::Rename);
        return false;
    }
    return rename(from, to, true, error);
}

void Folder::remove(const std::string& name) const {
    ::unlinkat(static_cast<int>(handle_), name.c_str(), 0);
}

File Folder::holdForReplacing(const std::string& name) const {
    const int fd = ::openat(static_cast<int>(handle_), name.c_str(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return fd < 0 ? File() : File(fd);
}

}  // namespace z80
