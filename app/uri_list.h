#pragma once

#include <string>
#include <string_view>
#include <vector>

// The file names in a text/uri-list, as drag sources on X11 and Wayland offer dropped files.

namespace z80::drop {

// The local file names that the list's file: URLs name, each exactly the bytes of the name
// (percent escapes decoded to bytes, no text codec anywhere), in the list's order. Lines end
// in CR LF or LF; blank lines and comment lines ('#' first) are skipped. A URL is local when
// its host is empty, "localhost" or hostName. The names end before the first item that names
// no local file the dropped-file list can carry (any other URL, a relative reference, a
// query or fragment, a malformed escape, or a name holding a NUL, a line feed or an escaped
// '/'): only the first item counts, so the list is empty when that one names none.
std::vector<std::string> localPathsOfUriList(std::string_view list, std::string_view hostName);

}  // namespace z80::drop
