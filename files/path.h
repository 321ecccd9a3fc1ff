#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// How paths are spelt, the one place for it: what separates names, where a path's last
// name begins, how a name is joined to its folder, what a drive's current folder is, and
// (Windows) which reparse points are links. Paths are as the program keeps them (UTF-8
// on Windows) or as the wide Windows API takes them.

namespace z80 {

// The separator the system writes: "/" (on Windows "\", and "/" is read too).
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

template <typename Char>
constexpr bool isPathSeparator(Char c) {
#ifdef _WIN32
    if (c == Char('\\')) return true;
#endif
    return c == Char('/');
}

// Whether path names a drive's current folder ("C:"): Windows only, where a name joined
// to it takes no separator and the folder itself is "C:.".
template <typename Char>
constexpr bool isDriveCurrentFolder(std::basic_string_view<Char> path) {
#ifdef _WIN32
    return !path.empty() && path.back() == Char(':');
#else
    (void)path;
    return false;
#endif
}

// Where the last name of path begins: after its last separator (on Windows also after a
// drive's ":"), or 0 for a bare name. What comes before is the name's folder.
template <typename Char>
constexpr std::size_t nameStartOf(std::basic_string_view<Char> path) {
    for (std::size_t end = path.size(); end > 0; --end) {
        if (isPathSeparator(path[end - 1]) || isDriveCurrentFolder(path.substr(0, end))) return end;
    }
    return 0;
}
inline std::size_t nameStartOf(std::string_view path) {
    return nameStartOf<char>(path);
}
inline std::size_t nameStartOf(std::wstring_view path) {
    return nameStartOf<wchar_t>(path);
}

// name in folder: the two joined by one separator ("" for the current folder).
std::string joinedPath(const std::string& folder, const std::string& name);

#ifdef _WIN32
// Whether a name with these attributes and reparse tag (WIN32_FIND_DATAW's dwReserved0)
// is a link: a reparse point whose tag is a name surrogate (a symbolic link, a junction,
// a WSL link) names another place. Other reparse points (a file kept in the cloud, a
// deduplicated or compressed one) are the file itself and are what their attributes say.
constexpr bool isLink(std::uint32_t attributes, std::uint32_t reparseTag) {
    constexpr std::uint32_t kReparsePoint = 0x400;      // FILE_ATTRIBUTE_REPARSE_POINT
    constexpr std::uint32_t kNameSurrogate = 1u << 29;  // IsReparseTagNameSurrogate
    return (attributes & kReparsePoint) != 0 && (reparseTag & kNameSurrogate) != 0;
}
#endif

}  // namespace z80
