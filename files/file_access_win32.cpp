#include <windows.h>

#include <string>

#include "files/file_access.h"
#include "files/wide_text_win32.h"

// Paths arrive as UTF-8 and are opened through the wide API, so names outside the ANSI
// code page work. Sharing modes do what POSIX cannot: while a file is open here, others
// may read it but not write it.

namespace z80 {
namespace {

// The system's own text for an error code, without the line end it comes with.
std::string systemReason(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason =
        length > 0 ? win32::toUtf8(std::wstring_view(text, length)) : std::string();
    if (text != nullptr) LocalFree(text);
    while (!reason.empty() &&
           (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    if (reason.empty()) reason = "system error " + std::to_string(error);
    return reason;
}

// False for text that is not UTF-8; the reason then says so.
bool toWidePath(const std::string& path, std::wstring& wide, std::string& reason) {
    wide = win32::toWide(path);
    if (!wide.empty()) return true;
    reason = systemReason(path.empty() ? ERROR_PATH_NOT_FOUND : GetLastError());
    return false;
}

HANDLE openPath(const std::string& path, DWORD access, DWORD disposition, std::string& reason) {
    std::wstring wide;
    if (!toWidePath(path, wide, reason)) return INVALID_HANDLE_VALUE;
    const HANDLE handle = CreateFileW(wide.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A folder is refused with "access denied", which would send the user looking at
        // permissions; name what it is instead.
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        const bool isFolder = error == ERROR_ACCESS_DENIED &&
                              attributes != INVALID_FILE_ATTRIBUTES &&
                              (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        reason = isFolder ? "is a folder, not a file" : systemReason(error);
    }
    return handle;
}

HANDLE handleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

File File::openSourceForReading(const std::string& path, std::string& reason) {
    if (!isRegularFile(path, reason)) return File();
    const HANDLE handle = openPath(path, GENERIC_READ, OPEN_EXISTING, reason);
    if (handle == INVALID_HANDLE_VALUE) return File();
    File file(reinterpret_cast<std::intptr_t>(handle));
    // Devices, pipes and consoles could block a read for ever.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        reason = "not a regular file";
        return File();
    }
    return file;
}

File File::createNew(const std::string& path, bool, std::string& reason) {
    // CREATE_NEW fails on any existing name. The new file's attributes are normal;
    // replacing an existing file gives it that file's attributes (replacePath).
    const HANDLE handle = openPath(path, GENERIC_WRITE, CREATE_NEW, reason);
    return handle == INVALID_HANDLE_VALUE ? File() : File(reinterpret_cast<std::intptr_t>(handle));
}

File File::createUnnamed(const std::string&) {
    return File();
}

bool File::linkAs(const std::string&, std::string& reason) {
    reason = systemReason(ERROR_NOT_SUPPORTED);
    return false;
}

File File::holdForReplacing(const std::string&) {
    return File();
}

namespace {

// A handle of its own for a standard stream, or INVALID_HANDLE_VALUE (no file) with the
// reason.
std::intptr_t duplicateOf(DWORD which, std::string& reason) {
    HANDLE copy = INVALID_HANDLE_VALUE;
    const HANDLE process = GetCurrentProcess();
    if (!DuplicateHandle(process, GetStdHandle(which), process, &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
        reason = systemReason(GetLastError());
        copy = INVALID_HANDLE_VALUE;
    }
    return reinterpret_cast<std::intptr_t>(copy);
}

}  // namespace

File File::standardInput(std::string& reason) {
    return File(duplicateOf(STD_INPUT_HANDLE, reason));
}

File File::standardOutput(std::string& reason) {
    return File(duplicateOf(STD_OUTPUT_HANDLE, reason));
}

bool File::copyPermissions(std::uint32_t permissions, std::string& reason) {
    // Hidden, system and the rest, set on the new file itself: not every ReplaceFileW
    // carries them over.
    FILE_BASIC_INFO info{};
    info.FileAttributes = permissions & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (SetFileInformationByHandle(handleOf(handle_), FileBasicInfo, &info, sizeof info))
        return true;
    reason = systemReason(GetLastError());
    return false;
}

std::int64_t File::size() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handleOf(handle_), &size)) return -1;
    return static_cast<std::int64_t>(size.QuadPart);
}

std::ptrdiff_t File::read(void* buffer, std::size_t size, std::string& reason) {
    DWORD got = 0;
    const DWORD want = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    if (!ReadFile(handleOf(handle_), buffer, want, &got, nullptr)) {
        reason = systemReason(GetLastError());
        return -1;
    }
    return static_cast<std::ptrdiff_t>(got);
}

bool File::writeAll(const void* data, std::size_t size, std::string& reason) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD put = 0;
        if (!WriteFile(handleOf(handle_), bytes, chunk, &put, nullptr)) {
            reason = systemReason(GetLastError());
            return false;
        }
        if (put == 0) {
            reason = systemReason(ERROR_WRITE_FAULT);
            return false;
        }
        bytes += put;
        size -= put;
    }
    return true;
}

bool File::syncToStorage(std::string& reason) {
    if (FlushFileBuffers(handleOf(handle_))) return true;
    reason = systemReason(GetLastError());
    return false;
}

bool File::close(std::string& reason) {
    if (handle_ == kNoHandle) return true;
    const HANDLE handle = handleOf(handle_);
    handle_ = kNoHandle;
    if (!CloseHandle(handle)) {
        reason = systemReason(GetLastError());
        return false;
    }
    return true;
}

bool inspectPath(const std::string& path, PathInfo& info, std::string& reason) {
    info = PathInfo();
    std::wstring wide;
    if (!toWidePath(path, wide, reason)) return false;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return true;
        reason = systemReason(error);
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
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

bool isRegularFile(const std::string& path, std::string& reason) {
    std::wstring wide;
    if (!toWidePath(path, wide, reason)) return false;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        reason = systemReason(GetLastError());
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        reason = "is a folder, not a file";
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        reason = "not a regular file";
        return false;
    }
    return true;
}

FileIdentity identityOf(const std::string& path) {
    const std::wstring wide = win32::toWide(path);
    if (wide.empty()) return {};
    // Asks for no access to the content: enough to learn who the file is, and harmless.
    const HANDLE handle =
        CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!known) return {};
    return {true, info.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool replacePath(const std::string& from, const std::string& to, bool replaceExisting,
                 std::string& reason) {
    std::wstring wideFrom;
    std::wstring wideTo;
    if (!toWidePath(from, wideFrom, reason) || !toWidePath(to, wideTo, reason)) return false;
    // A rename, which replaces a link named to itself. Not ReplaceFileW: Wine's follows a
    // link named to and deletes the file it points to. The new file has the old one's
    // attributes already (copyPermissions).
    if (MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                    replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0))
        return true;
    reason = systemReason(GetLastError());
    return false;
}

void removeFile(const std::string& path) {
    const std::wstring wide = win32::toWide(path);
    if (!wide.empty()) DeleteFileW(wide.c_str());
}

// Large pages need a privilege that ordinary users lack, so this is only a hint here.
void preferLargePages(void*, std::size_t) {}

}  // namespace z80
