#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/file_error.h"

// Files of the operating system, opened by path. One implementation per
// platform (file_access_posix.cpp, file_access_win32.cpp); the build picks one.
// Paths are 8-bit strings: bytes as they are on POSIX, UTF-8 on Windows.

namespace z80 {

// An open file, closed when it goes out of scope. Failures come back as values (FileError).
class File {
  public:
    File() = default;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    // Opens an existing regular file for reading only, letting others read but not write
    // it while it is open. Never creates anything, and never blocks on a FIFO or device:
    // anything that is not a regular file is refused.
    static File openSourceForReading(const std::string& path, FileError& error);

    // The process's standard input or output, as a File of its own: closing it leaves the
    // stream itself open.
    static File standardInput(FileError& error);
    static File standardOutput(FileError& error);

    bool isOpen() const { return handle_ != kNoHandle; }

    // The file's size in bytes, or -1 when the system cannot tell; only a hint for
    // sizing buffers, since the file may change while it is read.
    std::int64_t size() const;

    // Bytes read into buffer, 0 at the end of the file, -1 on a read error (see error).
    std::ptrdiff_t read(void* buffer, std::size_t size, FileError& error);

    // The same from offset on, for threads that read parts of one file at once (where the
    // position read() goes on from is left undefined).
    std::ptrdiff_t readAt(void* buffer, std::size_t size, std::uint64_t offset, FileError& error);

    // Writes every byte or reports why not.
    bool writeAll(const void* data, std::size_t size, FileError& error);

    // Gives the file the permission bits (Windows: the attributes) of a file it is about
    // to replace. A file system that keeps no permission bits (some FUSE and FAT drivers)
    // has none to set: that is no failure.
    bool copyPermissions(std::uint32_t permissions, FileError& error);

    // Waits until what was written is on the storage itself, so that a power cut after a
    // rename cannot leave the new name on an empty or partial file.
    bool syncToStorage(FileError& error);

    // Starts writing the size bytes at offset out to the storage, and with wait waits until
    // they are (Linux: sync_file_range; Windows, where only the whole file can be written
    // out: FlushFileBuffers). Only a help to syncToStorage, which still makes the file safe:
    // a long save so moves at the storage's pace as it is written, rather than stopping for
    // seconds in one sync at its end (and to a rename over another file, which the system
    // may write out first: file_replacement.cpp). kWriteBackStretch is how far behind the writing
    // it is worth doing: short where a range costs no more than its bytes, longer where each call
    // is a sync of the file.
    void writeBack(std::uint64_t offset, std::uint64_t size, bool wait);
    static const std::uint64_t kWriteBackStretch;

    // Windows: marks the file to be deleted when its last handle closes, however the
    // process ends (killed outright included), or takes the mark back: what an unnamed
    // file is elsewhere. The file must have been opened with the right to delete it.
    // False where the system has no such mark (POSIX, which has unnamed files instead).
    bool deleteOnClose(bool wanted, FileError& error);

    // Closes the file; false when the system reports that data could not be kept.
    bool close(FileError& error);

  private:
    friend class Folder;
    static constexpr std::intptr_t kNoHandle = -1;
    explicit File(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_ = kNoHandle;
};

// Whether a path names a regular file, following links, checked without opening it: an
// open of some devices has effects of its own.
bool isRegularFile(const std::string& path, FileError& error);

// Who a file is, following links: two paths with the same identity name the same file.
struct FileIdentity {
    bool known = false;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
FileIdentity identityOf(const std::string& path);

// Whether anything is at path, following links, asked without opening it: on Windows a
// handle, even one that asks for no access, makes a rename over that name fail meanwhile.
bool pathExists(const std::string& path);

// Whether the file at path is the regular file standard output goes to, by identity
// (device and inode, volume and index), whatever its name: reading it while its text is
// appended to it would never end.
bool isStandardOutput(const std::string& path);

// Whether standard input comes from the regular file standard output goes to.
bool standardInputIsStandardOutput();

// Asks the system to back a large buffer that is about to be filled with large memory
// pages, which makes filling it much cheaper. Only a hint: where the system has no such
// thing, nothing happens.
void preferLargePages(void* data, std::size_t size);

}  // namespace z80
