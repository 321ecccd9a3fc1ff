#include "app/win32/dropped_files.h"

#include <windows.h>

#include <shlobj.h>

#include <cstring>

#include "files/wide_text_win32.h"

namespace z80::win32 {
namespace {

// The NUL-terminated strings of a list that ends in an empty string or at the block's end;
// a string that runs past the end is not one.
template <class Char>
void readList(const char* first, const char* end, std::vector<std::basic_string<Char>>& list) {
    std::basic_string<Char> item;
    for (const char* p = first; end - p >= static_cast<std::ptrdiff_t>(sizeof(Char));
         p += sizeof(Char)) {
        Char c;
        std::memcpy(&c, p, sizeof c);  // a wide list need not be aligned in the block
        if (c != 0) {
            item += c;
        } else if (item.empty()) {
            return;
        } else {
            list.push_back(std::move(item));
            item.clear();
        }
    }
}

std::string ansiToUtf8(const std::string& ansi) {
    const int length = static_cast<int>(ansi.size());
    const int size = MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, nullptr, 0);
    if (size <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, wide.data(), size);
    return toUtf8(wide);
}

}  // namespace

std::vector<std::string> readDropFilesBlock(const std::string& block) {
    DROPFILES header;
    if (block.size() < sizeof header) return {};
    std::memcpy(&header, block.data(), sizeof header);
    if (header.pFiles < sizeof header || header.pFiles >= block.size()) return {};
    const char* const first = block.data() + header.pFiles;
    const char* const end = block.data() + block.size();

    std::vector<std::string> paths;
    if (header.fWide) {
        std::vector<std::wstring> wide;
        readList(first, end, wide);
        for (const std::wstring& path : wide) paths.push_back(toUtf8(path));
    } else {
        std::vector<std::string> ansi;
        readList(first, end, ansi);
        for (const std::string& path : ansi) paths.push_back(ansiToUtf8(path));
    }
    return paths;
}

}  // namespace z80::win32
