#include <windows.h>

#include <iterator>
#include <string>

#include "files/folder.h"
#include "files/step_faults.h"
#include "files/wide_text_win32.h"

// Windows takes every step by path, but the folder is held open without letting others
// delete it, and a folder cannot be renamed or removed while it is held so: the path
// names the same folder from begin to end.

namespace z80 {
namespace {

FileError errorOf(DWORD cause, FileOperation operation) {
    return {
        cause == ERROR_WRITE_PROTECT ? FileErrorKind::ReadOnlyFileSystem : FileErrorKind::System,
        static_cast<int>(cause), operation};
}

// The reparse tag of the name at path, which its attributes do not hold; for one whose
// tag cannot be read, that of a link, so that it is never followed.
DWORD reparseTagOf(const std::wstring& path, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return 0;
    WIN32_FIND_DATAW found;
    const HANDLE search =
        FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return IO_REPARSE_TAG_SYMLINK;
    FindClose(search);
    return found.dwReserved0;
}

// The system refuses a rename over a file that any program has open, however it shares
// it (access denied; a sharing violation while it is being opened). Most such holds last
// an instant: another save of the same FILE.txt holds the file it has just renamed there
// until its rename returns, and a converter starting beside it looks at FILE.txt, as
// virus scanners and indexers do. So a refusal is tried again, each wait longer, for 1.3 s
// in all (as git does), while a file is still what is there: a folder is refused for good.
constexpr DWORD kRenameRetryDelays[] = {1, 2, 5, 10, 20, 40, 80, 160, 320, 640};

bool isBriefRefusal(DWORD cause, const std::wstring& target) {
    if (cause != ERROR_ACCESS_DENIED && cause != ERROR_SHARING_VIOLATION) return false;
    const DWORD attributes = GetFileAttributesW(target.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

void Folder::close() {
    if (handle_ != kNoHandle) CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = kNoHandle;
}

Folder Folder::open(const std::string& path, FileError& error) {
    Folder folder;
    // "" and a bare drive ("C:") name a current folder.
    const bool current = path.empty() || isDriveCurrentFolder(std::string_view(path));
    std::wstring wide;
    if (!win32::toWidePath(current ? path + "." : path, wide, error, FileOperation::Open))
        return folder;
    // Reading its list is a use of the folder that sharing modes govern: without
    // FILE_SHARE_DELETE, no one may rename or remove it while it is held.
    const HANDLE handle =
        CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = errorOf(GetLastError(), FileOperation::Open);
        return folder;
    }
    folder.handle_ = reinterpret_cast<std::intptr_t>(handle);
    folder.path_ = path;
    return folder;
}

Folder Folder::openInside(const std::string& name, bool make, FileError& error) const {
    Folder folder;
    // "." is this folder again, a link itself or not: the caller holds it already.
    const bool self = name == ".";
    std::wstring wide;
    if (!win32::toWidePath(path_ + name, wide, error, FileOperation::Open)) return folder;
    if (make && !self && !CreateDirectoryW(wide.c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
        error = errorOf(GetLastError(), FileOperation::Create);
        return folder;
    }
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link (a junction, a symbolic link) itself, which
    // is then refused: the folder must be a folder of its own. Held like any Folder, it
    // cannot be swapped for a link afterwards.
    const HANDLE handle = CreateFileW(
        wide.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (self ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
        nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = errorOf(GetLastError(), FileOperation::Open);
        return folder;
    }
    folder.handle_ = reinterpret_cast<std::intptr_t>(handle);
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) {
        error = errorOf(GetLastError(), FileOperation::Open);
        folder.close();
        return folder;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (!self && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)) {
        error = errorOf(ERROR_DIRECTORY, FileOperation::Open);
        folder.close();
        return folder;
    }
    folder.path_ = self ? path_ : path_ + name + "\\";
    return folder;
}

bool Folder::isOnReadOnlyFileSystem() const {
    DWORD flags = 0;
    return GetVolumeInformationByHandleW(reinterpret_cast<HANDLE>(handle_), nullptr, 0, nullptr,
                                         nullptr, &flags, nullptr, 0) &&
           (flags & FILE_READ_ONLY_VOLUME) != 0;
}

bool Folder::inspect(const std::string& name, PathInfo& info, FileError& error) const {
    info = PathInfo();
    std::wstring wide;
    if (!win32::toWidePath(path_ + name, wide, error, FileOperation::Inspect)) return false;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD cause = GetLastError();
        if (cause == ERROR_FILE_NOT_FOUND) return true;
        error = errorOf(cause, FileOperation::Inspect);
        return false;
    }
    if (isLink(attributes, reparseTagOf(wide, attributes))) {
        info.kind = PathKind::Link;
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        info.kind = PathKind::Folder;
    } else if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        info.kind = PathKind::Other;
    } else {
        info.kind = PathKind::RegularFile;
        info.permissions = attributes;
        info.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    }
    return true;
}

File Folder::createNew(const std::string& name, bool, FileError& error) const {
    std::wstring wide;
    if (!win32::toWidePath(path_ + name, wide, error, FileOperation::Create)) return File();
    // CREATE_NEW fails on any existing name. The new file's attributes are normal;
    // replacing an existing file gives it that file's attributes (copyPermissions).
    // FILE_SHARE_DELETE lets an interrupt remove it while it is still open here; DELETE,
    // that it be marked to go when it closes (File::deleteOnClose).
    const HANDLE handle =
        CreateFileW(wide.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = errorOf(GetLastError(), FileOperation::Create);
        return File();
    }
    return File(reinterpret_cast<std::intptr_t>(handle));
}

File Folder::createUnnamed(bool) const {
    return File();
}

bool Folder::link(const File&, const std::string&, FileError& error) const {
    error = errorOf(ERROR_NOT_SUPPORTED, FileOperation::Link);
    return false;
}

bool Folder::rename(const std::string& from, const std::string& to, bool replaceExisting,
                    FileError& error) const {
    std::wstring wideFrom;
    std::wstring wideTo;
    if (!win32::toWidePath(path_ + from, wideFrom, error, FileOperation::Rename) ||
        !win32::toWidePath(path_ + to, wideTo, error, FileOperation::Rename))
        return false;
    // A rename, which replaces a link named to itself. Not ReplaceFileW: Wine's follows a
    // link named to and deletes the file it points to. The new file has the old one's
    // attributes already (copyPermissions).
    for (std::size_t attempt = 0;; ++attempt) {
        if (MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                        replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0))
            return true;
        const DWORD cause = GetLastError();
        if (attempt == std::size(kRenameRetryDelays) || !isBriefRefusal(cause, wideTo)) {
            error = errorOf(cause, FileOperation::Rename);
            return false;
        }
        Sleep(kRenameRetryDelays[attempt]);
        if (!stepAllowed(FileStep::RenameAgain, path_ + to, error)) return false;
    }
}

void Folder::remove(const std::string& name) const {
    const std::wstring wide = win32::toWide(path_ + name);
    if (!wide.empty()) DeleteFileW(wide.c_str());
}

File Folder::holdForReplacing(const std::string&) const {
    return File();
}

}  // namespace z80
