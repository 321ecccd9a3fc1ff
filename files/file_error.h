#pragma once

#include <string>

namespace z80 {

// Why something could not be done to a file, as one plain value: what failed (a kind,
// the same on every system), the system's own code (errno, GetLastError) where it gave
// one, and the step that failed. Everything in files/ reports its failures so; they are
// put into words once, by textOf, where a message is shown.
enum class FileErrorKind {
    None,
    System,              // code says it
    NotRegularFile,      // a FIFO, socket, device or folder where a file is wanted
    IsFolder,            // a folder given as a source
    ReadOnlyFile,        // a file this user may not write
    ReadOnlyFileSystem,  // the whole file system takes no writes
    OutOfMemory,         // no room for the decoded text
    MadeMeanwhile,       // a file that was missing appeared while its replacement was written
    NotAName,            // "", "." or "..": no name to save a file under inside a folder
    GivenUp,             // a save its owner gave up before it could take FILE.txt's name
    Overtaken,           // a save of FILE.txt begun later came first; this one gave way
};

enum class FileOperation {
    None,
    Inspect,         // looking at what a path names (stat, GetFileAttributes)
    Open,            // a source, a folder, a standard stream
    Read,            // reading a source or what a folder holds
    Create,          // a new file or folder
    Write,           // writing a new file or standard output
    SetPermissions,  // giving a new file the bits (attributes) of the one it replaces
    Sync,            // waiting until a new file is on the storage
    Close,           // closing a file
    Link,            // giving an unnamed file a name
    Rename,          // giving a new file the name it replaces
};

struct FileError {
    FileErrorKind kind = FileErrorKind::None;
    int code = 0;  // the system's: errno on POSIX, GetLastError on Windows; 0 if none
    FileOperation operation = FileOperation::None;
    friend bool operator==(const FileError&, const FileError&) = default;
};

// A failure the system reported with code.
inline FileError systemError(int code, FileOperation operation) {
    return {FileErrorKind::System, code, operation};
}

// The words shown to the user for error: the program's own for the kinds it names, the
// system's own text for its code otherwise (so they differ from system to system).
std::string textOf(const FileError& error);

// The operating system's own text for one of its codes (strerror, FormatMessage). One
// implementation per platform (file_error_posix.cpp, file_error_win32.cpp).
std::string systemTextOf(int code);

}  // namespace z80
