#pragma once

#include <string>
#include <vector>

namespace z80::cli {

// The program's arguments with each wildcard argument (splitCommandLine) replaced by the
// files its last part matches, in name order; a folder part such as `src\*.S` is kept in
// front of every match. Folders themselves are left out, since only files convert. An
// argument that matches no file stays as it is, for the converter to report. Should the
// C runtime have split the command line otherwise than splitCommandLine does, nothing
// is expanded.
std::vector<std::wstring> expandWildcards(int argc, wchar_t** argv);

}  // namespace z80::cli
