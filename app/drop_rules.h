#pragma once

#include <string>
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

// The dropped-file list: every path, in the source's order, separated by single line feeds.
std::string joinDroppedPaths(const std::vector<std::string>& paths);

// The path that is decoded: the list up to its first line feed.
std::string firstDroppedPath(const std::string& fileList);

}  // namespace z80::drop
