#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_access.h"
#include "files/file_error.h"
#include "files/path.h"

// A folder held open while files are made, named and removed in it. Every step takes the
// folder it was opened as, never its path again: a folder renamed meanwhile, or swapped
// for a link to another, can neither receive a file meant for the first nor keep a file
// that was to be removed. POSIX: a descriptor that every step is taken relative to.
// Windows: a handle that does not let anyone move or delete the folder while it is held.
// One implementation per platform (folder_posix.cpp, folder_win32.cpp).

namespace z80 {

// What a name in a folder is, looked at without following a link there.
enum class PathKind { Missing, RegularFile, Link, Folder, Other };

struct PathInfo {
    PathKind kind = PathKind::Missing;
    bool readOnly = false;          // a regular file this user may not write
    std::uint32_t permissions = 0;  // of a regular file: POSIX mode bits, Windows attributes
};

// One name in a folder, and what it is.
struct FolderEntry {
    std::string name;
    PathKind kind = PathKind::Missing;  // looked at without following a link
};

class Folder {
  public:
    Folder() = default;
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();

    // Opens the folder at path ("" for the current folder), following links on the way.
    static Folder open(const std::string& path, FileError& error);

    bool isOpen() const { return handle_ != kNoHandle; }

    // Opens the folder name inside this one, made first where make asks for it and it is
    // missing. Never through a link: a link named name is refused, so that nothing opened
    // this way can lead out of the folder it began in. "." opens this folder once more.
    Folder openInside(const std::string& name, bool make, FileError& error) const;

    // The entries of this folder, "." and ".." left out, in the order of their names'
    // bytes, so that a walk goes the same way on every run and every system. False, with
    // why, when the folder cannot be read, or when it can be read but not entered (POSIX:
    // no search right), since nothing in it could be opened then.
    bool list(std::vector<FolderEntry>& entries, FileError& error) const;

    // Opens the regular file name inside this folder for reading, as
    // File::openSourceForReading does a path. Never through a link: a link named name is
    // refused as not a regular file.
    File openSource(const std::string& name, FileError& error) const;

    // Who this folder is (not known where the system cannot tell).
    FileIdentity identity() const;

    // Whether the file system the folder is on takes no writes at all (mounted read-only,
    // a write-protected medium); false when the system cannot tell.
    bool isOnReadOnlyFileSystem() const;

    // False when the system cannot tell (the folder cannot be searched, ...).
    bool inspect(const std::string& name, PathInfo& info, FileError& error) const;

    // Creates a new file for writing, failing if anything at all (a link included) has
    // that name; others may read it, not write it. A private file is made for the owner
    // alone (its final mode is set later); otherwise it gets the usual defaults.
    File createNew(const std::string& name, bool privateMode, FileError& error) const;

    // A new file that has no name yet, so that nothing else can see or open it, and
    // nothing is left behind if the process dies before it gets one (link). Linux only
    // (O_TMPFILE, and /proc to name it through); elsewhere no file is opened.
    File createUnnamed(bool privateMode) const;

    // Gives a file made by createUnnamed the name name; fails if anything has that name.
    bool link(const File& unnamed, const std::string& name, FileError& error) const;

    // Gives the file from the name to in one step. With replaceExisting, whatever to names
    // is replaced (a link itself, never followed); without it, the call fails if to exists.
    bool rename(const std::string& from, const std::string& to, bool replaceExisting,
                FileError& error) const;

    // Removes a file; silently does nothing when it is gone already.
    void remove(const std::string& name) const;

    // Opens a file that is about to be replaced by rename, only to keep it alive across
    // the rename: its storage is then freed when this File closes (FileReplacement hands
    // it to closeLater), rather than inside the rename while the system holds the folder's
    // lock, where replacing many files of one folder would queue up. Nothing on Windows,
    // where holding the file would stop the rename; failures are silent (only a help).
    File holdForReplacing(const std::string& name) const;

  private:
    friend class TemporaryFileName;
    static constexpr std::intptr_t kNoHandle = -1;
    void close();

    std::intptr_t handle_ = kNoHandle;
    std::string path_;  // Windows: the folder's path, separator included ("" for the current one)
};

}  // namespace z80
