#include "files/file_access.h"

// What every platform's File shares: ownership of the handle, closed when it goes.

namespace z80 {

File::File(File&& other) noexcept : handle_(other.handle_) {
    other.handle_ = kNoHandle;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        FileError ignored;
        close(ignored);
        handle_ = other.handle_;
        other.handle_ = kNoHandle;
    }
    return *this;
}

File::~File() {
    FileError ignored;
    close(ignored);
}

}  // namespace z80
