#pragma once

#include <string>
#include <string_view>
#include <vector>

// How SourceView's drop handler answers a drag, whatever the toolkit.

namespace z80::drop {

// Drop actions, one bit each: those a drag source allows, those a drop target is registered
// for (toolkit::enableFileDrop) and the one it answers (the drop effect). The values are
// OLE's DROPEFFECT_NONE, _COPY, _MOVE and _LINK.
enum Action : unsigned { kNone = 0, kCopy = 1, kMove = 2, kLink = 4 };

// A drag is accepted when it offers a file list and its source allows copying.
constexpr bool acceptsDrag(bool offersFileList, unsigned allowedBySource) {
    return offersFileList && (allowedBySource & kCopy) != 0;
}

// The answer at drag enter, every drag over and the drop: copy for an accepted drag whose
// source still allows copying, none otherwise. Held keys never turn it into move or link.
constexpr unsigned effectFor(bool accepted, unsigned allowedBySource) {
    return accepted && (allowedBySource & kCopy) != 0 ? kCopy : kNone;
}

// Whether the dropped-file list can carry a path: one holding a line feed would read as two,
// the first of them another file's name.
constexpr bool listCanCarry(std::string_view path) {
    return path.find('\n') == std::string_view::npos;
}

// The dropped-file list: the paths in the source's order, separated by single line feeds, up
// to the first one the list cannot carry. Only the first path counts, so a drop is never
// refused for what follows it; empty when the first cannot be carried.
std::string joinDroppedPaths(const std::vector<std::string>& paths);

// The path that is decoded: the list up to its first line feed.
std::string firstDroppedPath(const std::string& fileList);

}  // namespace z80::drop
