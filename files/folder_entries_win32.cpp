/*
 * Lists, opens and identifies by path_, which the held folder keeps valid. list turns each search
 * result into a name and a kind, and gives back either the whole sorted list or, on failure, an
 * empty one with error set. openSource has inspect refuse a link before the path goes on to File.
 */
#include <windows.h>

#include <algorithm>

#include "files/folder_entries.h"
#include "files/wide_text_win32.h"

namespace z80 {

bool Folder::list(std::vector<FolderEntry>& entries, FileError& error) const {
    entries.clear();
    // By path, but the folder is held: the path names it until it is let go.
    const std::wstring pattern = win32::toWide(path_ + "*");
    // The pattern ends in "*" at least, so empty can only mean that the conversion failed.
    if (pattern.empty()) {
        error = systemError(ERROR_PATH_NOT_FOUND, FileOperation::Open);
        return false;
    }
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD cause = GetLastError();
        if (cause == ERROR_FILE_NOT_FOUND) return true;  // not even "." (a drive's root)
        error = systemError(static_cast<int>(cause), FileOperation::Open);
        return false;
    }
    do {
        const std::string name = win32::toUtf8(found.cFileName);
        // continue still runs the loop's condition, so the search moves on.
        if (name == "." || name == "..") continue;
        const DWORD attributes = found.dwFileAttributes;
        // Link comes first: a junction has the directory attribute too and would pass for a
        // Folder.
        const PathKind kind = isLink(attributes, found.dwReserved0)          ? PathKind::Link
                              : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder
                              : (attributes & FILE_ATTRIBUTE_DEVICE) != 0    ? PathKind::Other
                                                                          : PathKind::RegularFile;
        entries.push_back({name, kind});
    } while (FindNextFileW(search, &found));
    // Read before FindClose, which may overwrite it; the normal end is ERROR_NO_MORE_FILES.
    const DWORD cause = GetLastError();
    FindClose(search);
    if (cause != ERROR_NO_MORE_FILES) {
        entries.clear();
        error = systemError(static_cast<int>(cause), FileOperation::Read);
        return false;
    }
    // The search's order depends on the file system; this one goes by bytes, "B" before "a".
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return true;
}

File Folder::openSource(const std::string& name, FileError& error) const {
    PathInfo info;
    if (!inspect(name, info, error)) return File();
    // A missing name also passes inspect, and is left to the open below.
    if (info.kind == PathKind::Link) {
        error = {FileErrorKind::NotRegularFile, 0, FileOperation::Open};
        return File();
    }
    return File::openSourceForReading(path_ + name, error);
}

FileIdentity Folder::identity() const {
    return identityOf(path_ + ".");
}

bool isFolder(const std::string& path) {
    const std::wstring wide = win32::toWide(path);
    const DWORD attributes =
        wide.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace z80
