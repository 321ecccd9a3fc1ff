#pragma once

#include <string>
#include <vector>

// The paths held by a copy of a CF_HDROP block (a DROPFILES header followed by a list of
// NUL-terminated paths ending in an empty one), as UTF-8.

namespace z80::win32 {

// The block comes from another program, so nothing in it is trusted: a header that does
// not fit or an offset outside the block makes the whole block count as an empty list.
// (Wine hands over such a block for an empty file list, and DragQueryFile, which believes
// the header, then reports files that are not there.) A path that runs off the block's end
// is not one; the whole paths before it are given, since only the first path counts. Wide
// paths are taken as they are; ANSI paths are read in the ANSI code page.
std::vector<std::string> readDropFilesBlock(const std::string& block);

}  // namespace z80::win32
