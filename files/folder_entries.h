#pragma once

#include <string>
#include <vector>

#include "files/file_error.h"
#include "files/folder.h"

// Folders named by the user, for a walk through a tree of sources (Folder::list lists
// one). One implementation per platform (folder_entries_posix.cpp, _win32.cpp).

namespace z80 {

// Whether path names a folder, following links: a folder named by the user is taken as
// meant, wherever a link leads.
bool isFolder(const std::string& path);

}  // namespace z80
