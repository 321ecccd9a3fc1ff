#pragma once

#include <string>
#include <vector>

#include "files/file_error.h"
#include "files/folder.h"

// What a folder holds, for a walk through a tree of sources. One implementation per
// platform (folder_entries_posix.cpp, folder_entries_win32.cpp).

namespace z80 {

struct FolderEntry {
    std::string name;
    PathKind kind = PathKind::Missing;  // looked at without following a link
};

// The entries of the folder at path, "." and ".." left out, in the order of their names'
// bytes, so that a walk goes the same way on every run and every system. The folder is
// open only while it is read. False, with why, when it cannot be read.
bool listFolder(const std::string& path, std::vector<FolderEntry>& entries, FileError& error);

// Whether path names a folder, following links: a folder named by the user is taken as
// meant, wherever a link leads.
bool isFolder(const std::string& path);

}  // namespace z80
