#include "files/file_error.h"

namespace z80 {

std::string textOf(FileErrorKind kind) {
    switch (kind) {
        case FileErrorKind::NotRegularFile:
            return "not a regular file";
        case FileErrorKind::IsFolder:
            return "is a folder, not a file";
        case FileErrorKind::ReadOnlyFile:
            return "read-only file";
        case FileErrorKind::ReadOnlyFileSystem:
            return "Read-only file system";
        case FileErrorKind::MadeMeanwhile:
            return "made by another program meanwhile; not replaced";
        case FileErrorKind::None:
        case FileErrorKind::System:
            break;
    }
    return {};
}

std::string textOf(const FileError& error) {
    return error.kind == FileErrorKind::System ? error.systemText : textOf(error.kind);
}

}  // namespace z80
