#pragma once

#include <string>

namespace z80 {

// Why something could not be done to a file: a kind for the cases the program names in
// its own words, the same on every system, and the system's own text for the rest.
enum class FileErrorKind {
    None,
    System,              // systemText says it
    NotRegularFile,      // a FIFO, socket, device or folder where a file is wanted
    IsFolder,            // a folder given as a source, where the system's word misleads
    ReadOnlyFile,        // a file this user may not write
    ReadOnlyFileSystem,  // the whole file system takes no writes
    MadeMeanwhile,       // a file that was missing appeared while its replacement was written
};

struct FileError {
    FileErrorKind kind = FileErrorKind::None;
    std::string systemText;  // for System: the operating system's own text
};

// The words shown to the user for an error.
std::string textOf(FileErrorKind kind);
std::string textOf(const FileError& error);

}  // namespace z80
