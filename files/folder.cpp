#include "files/folder.h"

// What every platform's Folder shares: ownership of the handle, closed when it goes.

namespace z80 {

Folder::Folder(Folder&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
    other.handle_ = kNoHandle;
}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        path_ = std::move(other.path_);
        other.handle_ = kNoHandle;
    }
    return *this;
}

Folder::~Folder() {
    close();
}

}  // namespace z80
