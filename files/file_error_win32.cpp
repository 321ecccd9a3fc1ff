/*
 * Turns a GetLastError code into UTF-8 text, falling back to the bare number when the system has
 * no words for it.
 */
#include <windows.h>

#include "files/file_error.h"
#include "files/wide_text_win32.h"

namespace z80 {

// Without the line end it comes with.
std::string systemTextOf(int code) {
    const DWORD error = static_cast<DWORD>(code);
    wchar_t* text = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address in
    // text, hence the cast and the LocalFree.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string words = length > 0 ? win32::toUtf8(std::wstring_view(text, length)) : std::string();
    if (text != nullptr) LocalFree(text);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' '))
        words.pop_back();
    if (words.empty()) words = "system error " + std::to_string(error);
    return words;
}

}  // namespace z80
