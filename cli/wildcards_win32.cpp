#include "cli/wildcards_win32.h"

#include <windows.h>

#include <algorithm>

#include "cli/command_line.h"
#include "files/folder.h"

namespace z80::cli {
namespace {

// The files that a pattern's last part matches, each with the pattern's folder part.
std::vector<std::wstring> matchingFiles(const std::wstring& pattern) {
    const std::wstring folder = pattern.substr(0, nameStartOf(std::wstring_view(pattern)));
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return files;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            files.push_back(folder + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

std::vector<std::wstring> expandWildcards(int argc, wchar_t** argv) {
    const std::vector<std::wstring> given(argv + 1, argv + argc);
    const std::vector<CommandArgument> split = splitCommandLine(GetCommandLineW());
    const bool sameSplit =
        std::equal(given.begin(), given.end(), split.begin(), split.end(),
                   [](const std::wstring& a, const CommandArgument& b) { return a == b.text; });
    if (!sameSplit) return given;
    std::vector<std::wstring> expanded;
    for (const CommandArgument& argument : split) {
        std::vector<std::wstring> files;
        // "/?" asks for the help, as it does of every Windows program: not a pattern for
        // one-letter files at the root of the drive.
        if (argument.hasWildcards && argument.text != L"/?") files = matchingFiles(argument.text);
        if (files.empty())
            expanded.push_back(argument.text);
        else
            expanded.insert(expanded.end(), files.begin(), files.end());
    }
    return expanded;
}

}  // namespace z80::cli
