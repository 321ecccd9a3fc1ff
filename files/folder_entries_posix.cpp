/*
 * Lists a folder through one open directory stream: names come from readdir, kinds from fstatat
 * relative to that stream's descriptor, and the sort comes last. isFolder stands apart and follows
 * links, which the listing does not.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "files/folder_entries.h"

namespace z80 {

bool listFolder(const std::string& path, std::vector<FolderEntry>& entries, FileError& error) {
    entries.clear();
    DIR* const folder = ::opendir(path.c_str());
    if (folder == nullptr) {
        error = systemError(errno, FileOperation::Open);
        return false;
    }
    // readdir returns null both at the end and on failure; errno, zeroed before each call (after a
    // continue too), tells them apart.
    for (errno = 0; const dirent* entry = ::readdir(folder); errno = 0) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        PathKind kind = PathKind::Missing;  // gone since it was listed
        if (::fstatat(::dirfd(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            kind = S_ISLNK(st.st_mode)   ? PathKind::Link
                   : S_ISDIR(st.st_mode) ? PathKind::Folder
                   : S_ISREG(st.st_mode) ? PathKind::RegularFile
                                         : PathKind::Other;
        }
        entries.push_back({name, kind});
    }
    // Taken before closedir, which may set errno itself.
    const int cause = errno;
    ::closedir(folder);
    if (cause != 0) {
        error = systemError(cause, FileOperation::Read);
        return false;
    }
    // Compares bytes, so "B" comes before "a".
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return true;
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace z80
