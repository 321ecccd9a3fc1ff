#pragma once

// UTF-8 and the wide strings of the Windows API. The program keeps paths as UTF-8 and
// turns them wide only to hand them to the system, so no name is squeezed through the
// ANSI code page. The system's texts come in UTF-8 the same way.

#include <windows.h>

#include <string>
#include <string_view>

#include "files/file_error.h"

namespace z80::win32 {

// Empty for text that is not valid UTF-8 (the system's error is then left in
// GetLastError).
inline std::wstring toWide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int length = static_cast<int>(utf8.size());
    const int size =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
    if (size <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide.data(), size);
    return wide;
}

inline std::string toUtf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int length = static_cast<int>(wide.size());
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

// path as the wide API takes it; false for text that is not UTF-8 (and for no path at all),
// with the error the system gives for such a name.
inline bool toWidePath(const std::string& path, std::wstring& wide, FileError& error,
                       FileOperation operation) {
    wide = toWide(path);
    if (!wide.empty()) return true;
    error = systemError(static_cast<int>(path.empty() ? ERROR_PATH_NOT_FOUND : GetLastError()),
                        operation);
    return false;
}

}  // namespace z80::win32
