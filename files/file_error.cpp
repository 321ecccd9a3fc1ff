#include "files/file_error.h"

namespace z80 {

std::string textOf(const FileError& error) {
    switch (error.kind) {
        case FileErrorKind::System:
            return systemTextOf(error.code);
        case FileErrorKind::NotRegularFile:
            return "not a regular file";
        case FileErrorKind::IsFolder:
            // POSIX has a code of its own for it (EISDIR), worded as its other failures
            // are; Windows says only "access denied", which would send the user looking
            // at permissions.
            return error.code != 0 ? systemTextOf(error.code) : "is a folder, not a file";
        case FileErrorKind::ReadOnlyFile:
            return "read-only file";
        case FileErrorKind::ReadOnlyFileSystem:
            return "Read-only file system";
        case FileErrorKind::OutOfMemory:
            return "not enough memory for the decoded text";
        case FileErrorKind::MadeMeanwhile:
            return "made by another program meanwhile; not replaced";
        case FileErrorKind::NotAName:
            return "not a name to save under the output folder";
        case FileErrorKind::GivenUp:
            return "given up; not replaced";
        case FileErrorKind::Overtaken:
            return "saved again meanwhile; not replaced by this older text";
        case FileErrorKind::None:
            break;
    }
    return {};
}

}  // namespace z80
