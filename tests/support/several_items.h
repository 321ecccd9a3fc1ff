#pragma once

#include <vector>

// Several items dropped at once: the first is decoded and saved whatever follows it; a
// first item that names no file the window can take is refused and changes nothing. One
// table for the window tests of every toolkit: each writes the items in its own drag
// format, and leaves out a row its format cannot carry.

namespace z80::test {

enum class DropItem {
    TheFile,              // the source the test decodes
    OtherMachinesFile,    // a file on another machine (a host in a file: URL, a UNC path)
    OtherScheme,          // a URL of another scheme, smb:
    RemoteUrl,            // an https: URL
    NameWithLineFeed,     // a path holding a line feed
    LineFeedThenTheFile,  // a path holding a line feed, the source's path after it
    Folder,               // the source's folder
    Missing,              // a path that names nothing
    CutOff,               // a path that runs off the end of the list
};

struct SeveralItemsRow {
    const char* what;
    std::vector<DropItem> items;
    bool decoded;
};

inline std::vector<SeveralItemsRow> severalItemsRows() {
    using enum DropItem;
    return {
        {"then another scheme", {TheFile, OtherScheme}, true},
        {"then a name holding a line feed", {TheFile, NameWithLineFeed}, true},
        {"then a remote URL and a local file", {TheFile, RemoteUrl, Missing}, true},
        {"then another machine's file", {TheFile, OtherMachinesFile}, true},
        {"then a folder and a missing file", {TheFile, Folder, Missing}, true},
        {"then a path cut off by the list's end", {TheFile, CutOff}, true},
        {"another scheme first", {OtherScheme, TheFile}, false},
        {"a name holding a line feed first", {LineFeedThenTheFile}, false},
    };
}

}  // namespace z80::test
