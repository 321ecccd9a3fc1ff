#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "files/file_access.h"
#include "files/file_error.h"
#include "files/folder.h"
#include "files/interrupt_cleanup.h"
#include "files/save_order.h"

namespace z80 {

// A file written beside target, unnamed where the system allows it and else under a name
// of its own, which takes target's name in one step once every byte is in it (commit). Until
// then target stays exactly as it was; if the replacement is not committed, or committing
// fails, the new file is removed, and an interrupt removes it too (installInterruptCleanup).
// Every step is taken in target's folder as it was when the replacement began (Folder): a
// folder moved or swapped for a link meanwhile gets nothing, and keeps nothing of it.
//
// The trade-offs of replacing rather than rewriting in place: a link named target is
// replaced by the new file, never written through; other hard links to the old file keep
// the old content; the new file belongs to whoever saves it, with the old file's
// permission bits (Windows: its attributes); a program that has the old file open goes on
// seeing the old content (Windows refuses the replacing while it holds the file open at
// all, once a hold has outlasted a short wait).
class FileReplacement {
  public:
    FileReplacement() = default;
    FileReplacement(FileReplacement&& other) noexcept { *this = std::move(other); }
    FileReplacement& operator=(FileReplacement&& other) noexcept;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();

    // Whether commit waits until the new file is on the storage before it takes target's
    // name: worth its cost where one file is saved with a person waiting, not for a batch.
    enum class Durability { Ordinary, Synced };

    // Refuses a target that is a folder, FIFO, socket or device, a read-only file and a
    // read-only file system; otherwise creates the new file. isOpen() tells which. With a
    // token, the replacement can be given up until its commit renames, and gives way to
    // any replacement of targetPath begun after it (save_order.h).
    static FileReplacement begin(const std::string& targetPath, Durability durability,
                                 FileError& error, GiveUpToken* token = nullptr);

    // The same for the target named targetName in folder, a folder the caller has opened
    // (inside an output folder, say); targetPath is what targetPath() gives, and names
    // the target in the order of its saves.
    static FileReplacement begin(Folder folder, const std::string& targetName,
                                 const std::string& targetPath, Durability durability,
                                 FileError& error, GiveUpToken* token = nullptr);

    bool isOpen() const { return file_.isOpen(); }
    const std::string& targetPath() const { return targetPath_; }

    bool write(const void* data, std::size_t size, FileError& error);

    // Closes the new file and gives it target's name; false, with target untouched and
    // the new file gone, when any step fails. A target that was missing at begin() and has
    // appeared since is not replaced (MadeMeanwhile): whoever made it owns it. Nor is it
    // when the replacement was given up (GivenUp) or overtaken by a newer one (Overtaken).
    bool commit(FileError& error);

  private:
    bool nameNewFile(bool privateMode, FileError& error);
    bool linkAsTarget(FileError& error);
    bool landed(SaveClaim::Verdict verdict, FileError& error);
    void noteMadeMeanwhile(FileError& error) const;
    void discard();

    std::string targetPath_;
    std::string targetName_;  // in folder_
    PathInfo previous_;
    Durability durability_ = Durability::Ordinary;
    Folder folder_;
    File file_;
    std::string newName_;           // empty while the new file has no name (Folder::createUnnamed)
    TemporaryFileName registered_;  // newName_, for an interrupt to remove
    SaveClaim claim_;               // this replacement's place among those of targetPath_
    bool deletedOnClose_ = false;   // file_ goes when it closes, until the commit keeps it
    std::uint64_t written_ = 0;     // bytes written to file_ so far
};

}  // namespace z80
