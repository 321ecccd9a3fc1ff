#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The only place in decode/ that talks to the operating system. One implementation per
// platform (file_access_posix.cpp, file_access_win32.cpp); the build picks one.
// Paths are 8-bit strings: bytes as they are on POSIX, UTF-8 on Windows.

namespace z80 {

// An open file, closed when it goes out of scope. Failures come back as values; the
// reason is the operating system's own text.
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
    static File openSourceForReading(const std::string& path, std::string& reason);

    // Creates a new file for writing, failing if anything at all (a link included) has
    // that name; others may read it, not write it. A private file is made for the owner
    // alone (its final mode is set later); otherwise it gets the usual defaults.
    static File createNew(const std::string& path, bool privateMode, std::string& reason);

    // A new file in folder that has no name yet, so that nothing else can see or open it,
    // and nothing is left behind if the process dies before it gets one (linkAs). Linux
    // only (O_TMPFILE); elsewhere, or on a file system without it, no file is opened.
    static File createUnnamed(const std::string& folder);

    // Gives a file made by createUnnamed the name path; fails if anything has that name.
    bool linkAs(const std::string& path, std::string& reason);

    // Opens a file that is about to be replaced by replacePath, only to keep it alive
    // across the rename: its storage is then freed when this File closes, on the calling
    // thread, rather than inside the rename while the system holds the folder's lock,
    // where replacing many files of one folder would queue up. Nothing on Windows, where
    // holding the file would stop the rename; failures are silent (it is only a help).
    static File holdForReplacing(const std::string& path);

    // The process's standard input or output, as a File of its own: closing it leaves the
    // stream itself open.
    static File standardInput(std::string& reason);
    static File standardOutput(std::string& reason);

    bool isOpen() const { return handle_ != kNoHandle; }

    // The file's size in bytes, or -1 when the system cannot tell; only a hint for
    // sizing buffers, since the file may change while it is read.
    std::int64_t size() const;

    // Bytes read into buffer, 0 at the end of the file, -1 on a read error (see reason).
    std::ptrdiff_t read(void* buffer, std::size_t size, std::string& reason);

    // Writes every byte or reports why not.
    bool writeAll(const void* data, std::size_t size, std::string& reason);

    // Gives the file the permission bits (Windows: the attributes) of a file it is about
    // to replace.
    bool copyPermissions(std::uint32_t permissions, std::string& reason);

    // Waits until what was written is on the storage itself, so that a power cut after a
    // rename cannot leave the new name on an empty or partial file.
    bool syncToStorage(std::string& reason);

    // Closes the file; false when the system reports that data could not be kept.
    bool close(std::string& reason);

  private:
    static constexpr std::intptr_t kNoHandle = -1;
    explicit File(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_ = kNoHandle;
};

// What a path names, looked at without following a link there.
enum class PathKind { Missing, RegularFile, Link, Folder, Other };

struct PathInfo {
    PathKind kind = PathKind::Missing;
    bool readOnly = false;          // a regular file this user may not write
    std::uint32_t permissions = 0;  // of a regular file: POSIX mode bits, Windows attributes
};

// False when the system cannot tell (a folder on the way that cannot be searched, ...).
bool inspectPath(const std::string& path, PathInfo& info, std::string& reason);

// Whether a path names a regular file, following links, checked without opening it: an
// open of some devices has effects of its own.
bool isRegularFile(const std::string& path, std::string& reason);

// Who a file is, following links: two paths with the same identity name the same file.
struct FileIdentity {
    bool known = false;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
FileIdentity identityOf(const std::string& path);

// Gives the file at from the name to in one step. With replaceExisting, whatever to names
// is replaced (a link itself, never followed); without it, the call fails if to exists.
bool replacePath(const std::string& from, const std::string& to, bool replaceExisting,
                 std::string& reason);

// Removes a file; silently does nothing when it is gone already.
void removeFile(const std::string& path);

// Asks the system to back a large buffer that is about to be filled with large memory
// pages, which makes filling it much cheaper. Only a hint: where the system has no such
// thing, nothing happens.
void preferLargePages(void* data, std::size_t size);

}  // namespace z80
