#include <windows.h>

#include <string>

#include "file_access.h"
#include "wide_text_win32.h"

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

File File::createReplacing(const std::string& path, std::string& reason) {
    const HANDLE handle = openPath(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, reason);
    return handle == INVALID_HANDLE_VALUE ? File() : File(reinterpret_cast<std::intptr_t>(handle));
}

File File::openExistingTruncated(const std::string& path, std::string& reason) {
    // CREATE_ALWAYS fails on hidden and system files; TRUNCATE_EXISTING keeps those
    // attributes and never creates anything.
    const HANDLE handle = openPath(path, GENERIC_WRITE, TRUNCATE_EXISTING, reason);
    return handle == INVALID_HANDLE_VALUE ? File() : File(reinterpret_cast<std::intptr_t>(handle));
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

// Large pages need a privilege that ordinary users lack, so this is only a hint here.
void preferLargePages(void*, std::size_t) {}

}  // namespace z80
