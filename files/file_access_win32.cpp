#include <windows.h>

#include <string>

#include "files/file_access.h"
#include "files/wide_text_win32.h"

// Paths arrive as UTF-8 and are opened through the wide API, so names outside the ANSI
// code page work. Sharing modes do what POSIX cannot: while a file is open here, others
// may read it but not write it.

namespace z80 {
namespace {

std::string systemReason(DWORD error) {
    return win32::systemText(error);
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
        reason = isFolder ? textOf(FileErrorKind::IsFolder) : systemReason(error);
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
        reason = textOf(FileErrorKind::NotRegularFile);
        return File();
    }
    return file;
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

bool File::copyPermissions(std::uint32_t permissions, FileError& error) {
    // Hidden, system and the rest, set on the new file itself: not every ReplaceFileW
    // carries them over.
    FILE_BASIC_INFO info{};
    info.FileAttributes = permissions & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (SetFileInformationByHandle(handleOf(handle_), FileBasicInfo, &info, sizeof info))
        return true;
    error = {FileErrorKind::System, systemReason(GetLastError())};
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

bool isRegularFile(const std::string& path, std::string& reason) {
    std::wstring wide;
    if (!toWidePath(path, wide, reason)) return false;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        reason = systemReason(GetLastError());
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        reason = textOf(FileErrorKind::IsFolder);
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        reason = textOf(FileErrorKind::NotRegularFile);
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

// Large pages need a privilege that ordinary users lack, so this is only a hint here.
void preferLargePages(void*, std::size_t) {}

}  // namespace z80
