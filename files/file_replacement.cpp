#include "files/file_replacement.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>

#include "files/deferred_close.h"
#include "files/step_faults.h"

namespace z80 {
namespace {

// A name no one else is likely to pick, in the same folder so that the final rename stays
// on one file system. Fixed in length, so a target whose name is already near the
// system's limit still gets one; exclusive creation settles any clash.
std::string candidateName() {
    static std::atomic<std::uint64_t> counter{0};
    static const std::uint64_t seed = [] {
        std::random_device random;
        return (static_cast<std::uint64_t>(random()) << 32) ^ random();
    }();
    std::uint64_t x =
        seed + counter.fetch_add(1) * 0x9E3779B97F4A7C15u +
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    x ^= x >> 31;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string name = ".z80recode-";
    for (int i = 0; i < 12; ++i, x >>= 4) name += kDigits[x & 15];
    return name + ".tmp";
}

}  // namespace

FileReplacement::~FileReplacement() {
    discard();
}

FileReplacement& FileReplacement::operator=(FileReplacement&& other) noexcept {
    if (this != &other) {
        discard();
        targetPath_ = std::move(other.targetPath_);
        targetName_ = std::move(other.targetName_);
        previous_ = other.previous_;
        durability_ = other.durability_;
        folder_ = std::move(other.folder_);
        file_ = std::move(other.file_);
        newName_ = std::move(other.newName_);
        registered_ = std::move(other.registered_);
        claim_ = std::move(other.claim_);
        deletedOnClose_ = other.deletedOnClose_;
        written_ = other.written_;
        other.newName_.clear();
    }
    return *this;
}

FileReplacement FileReplacement::begin(const std::string& targetPath, Durability durability,
                                       FileError& error, GiveUpToken* token) {
    const std::size_t start = nameStartOf(targetPath);
    // Opened once: every later step is taken in this folder, wherever it is moved.
    Folder folder = Folder::open(targetPath.substr(0, start), error);
    return begin(std::move(folder), targetPath.substr(start), targetPath, durability, error, token);
}

FileReplacement FileReplacement::begin(Folder targetFolder, const std::string& targetName,
                                       const std::string& targetPath, Durability durability,
                                       FileError& error, GiveUpToken* token) {
    FileReplacement replacement;
    // Before anything is looked at: a save begun later than this one is newer, whatever
    // it finds.
    replacement.claim_ = SaveClaim::take(targetPath, token);
    replacement.targetPath_ = targetPath;
    replacement.durability_ = durability;
    replacement.targetName_ = targetName;
    replacement.folder_ = std::move(targetFolder);
    const Folder& folder = replacement.folder_;
    PathInfo& previous = replacement.previous_;
    if (!folder.isOpen() || !folder.inspect(replacement.targetName_, previous, error))
        return replacement;
    if (previous.kind == PathKind::Folder || previous.kind == PathKind::Other) {
        error = {FileErrorKind::NotRegularFile, 0, FileOperation::Inspect};
        return replacement;
    }
    // Before the file's own rights: a read-only mount is no fault of the file's.
    if (folder.isOnReadOnlyFileSystem()) {
        error = {FileErrorKind::ReadOnlyFileSystem, 0, FileOperation::Inspect};
        return replacement;
    }
    if (previous.kind == PathKind::RegularFile && previous.readOnly) {
        error = {FileErrorKind::ReadOnlyFile, 0, FileOperation::Inspect};
        return replacement;
    }
    // Private while it is written when it will take an existing file's bits: a file
    // kept from others must not show its new content to them on the way.
    const bool privateMode = previous.kind == PathKind::RegularFile;
    if (!stepAllowed(FileStep::Create, targetPath, error)) return replacement;
    // Unnamed where the system can: nothing of it is left if the process dies, however.
    // A new FILE.txt is then named once whole, in one step instead of two (creating,
    // renaming), which matters when many files are converted at once.
    replacement.file_ = folder.createUnnamed(privateMode);
    if (!replacement.file_.isOpen()) replacement.nameNewFile(privateMode, error);
    return replacement;
}

bool FileReplacement::write(const void* data, std::size_t size, FileError& error) {
    if (!stepAllowed(FileStep::Write, targetPath_, error) || !file_.writeAll(data, size, error))
        return false;
    // A synced file is written out as it is written, a stretch behind: the writing then
    // waits for the storage bit by bit, as progress a watcher can see, and the sync at the
    // commit has at most two stretches left. A storage that stops answering stops it here.
    // A file that replaces another has each stretch's writing started, not waited for:
    // the system writes such a file out at the rename anyway (ext4 and btrfs do, so that a
    // crash leaves the old or the new text, never an empty file), and freeing the old
    // file's storage just after waits behind all of those writes where the file system
    // discards what it frees (64 MiB of source replaced in 1.3x the time of cp overwriting
    // its copy, against 1.8x with every write left to the rename; cli_bench).
    const bool synced = durability_ == Durability::Synced;
    if (!synced && previous_.kind != PathKind::RegularFile) return true;
    const std::uint64_t stretchSize = File::kWriteBackStretch;
    const std::uint64_t before = written_ / stretchSize;
    written_ += size;
    for (std::uint64_t stretch = before; stretch < written_ / stretchSize; ++stretch) {
        file_.writeBack(stretch * stretchSize, stretchSize, false);
        if (synced && stretch > 0) file_.writeBack((stretch - 1) * stretchSize, stretchSize, true);
    }
    return true;
}

// Gives the new file a name of its own beside target, registered for an interrupt to remove
// before it exists: made by that name (no file yet) or linked (an unnamed one).
bool FileReplacement::nameNewFile(bool privateMode, FileError& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = candidateName();
        const bool unnamed = file_.isOpen();
        bool made = false;
        TemporaryFileName entry = TemporaryFileName::registerAndMake(
            folder_, candidate,
            [&] {
                return unnamed
                           ? stepAllowed(FileStep::Link, targetPath_, error) &&
                                 folder_.link(file_, candidate, error)
                           : (file_ = folder_.createNew(candidate, privateMode, error)).isOpen();
            },
            made);
        if (made) {
            // Where there are no unnamed files (Windows), a named one that the system
            // deletes when it closes, until the commit: a process killed outright, which
            // runs no handler, leaves nothing either.
            FileError ignored;  // a file system without the mark: removed as before
            if (!unnamed) deletedOnClose_ = file_.deleteOnClose(true, ignored);
            newName_ = candidate;
            registered_ = std::move(entry);
            return true;
        }
        entry.unregister();
        // Only a name that happens to be taken is worth another try.
        PathInfo taken;
        FileError ignored;
        if (!folder_.inspect(candidate, taken, ignored) || taken.kind == PathKind::Missing) break;
    }
    return false;
}

bool FileReplacement::commit(FileError& error) {
    if (!file_.isOpen()) return false;
    const bool replacingFile = previous_.kind == PathKind::RegularFile;
    const bool ready =
        (durability_ != Durability::Synced ||
         (stepAllowed(FileStep::Sync, targetPath_, error) && file_.syncToStorage(error))) &&
        (!replacingFile || file_.copyPermissions(previous_.permissions, error));
    if (!ready) {
        discard();
        return false;
    }
    if (newName_.empty() && previous_.kind == PathKind::Missing) return linkAsTarget(error);
    // An unnamed file that replaces another gets a name of its own only for the instant
    // before the rename: no rename replaces a name with a file that has none. Only the
    // close, where a network file system reports a failed write, runs in that instant;
    // a process killed outright there leaves the named file behind.
    if (newName_.empty() && !nameNewFile(false, error)) {
        discard();
        return false;
    }
    // A file the system was to delete when it closes (Windows) is kept from here on, and
    // renamed just after: only a process killed in that instant leaves it behind.
    if (deletedOnClose_ && !file_.deleteOnClose(false, error)) {
        discard();
        return false;
    }
    if (!stepAllowed(FileStep::Close, targetPath_, error) || !file_.close(error)) {
        discard();
        return false;
    }
    File previousHeld;  // the file being replaced, freed once the rename is done
    if (replacingFile) previousHeld = folder_.holdForReplacing(targetName_);
    const bool mayRename = stepAllowed(FileStep::Rename, targetPath_, error);
    const SaveClaim::Verdict verdict = mayRename ? claim_.land([&] {
        return folder_.rename(newName_, targetName_, previous_.kind != PathKind::Missing, error);
    })
                                                 : SaveClaim::Verdict::Failed;
    // Only a help: the rename is done or failed already. Freeing a large file's storage
    // takes a while, which no one need wait for.
    closeLater(std::move(previousHeld));
    if (mayRename && verdict == SaveClaim::Verdict::Failed && previous_.kind == PathKind::Missing)
        noteMadeMeanwhile(error);
    if (verdict == SaveClaim::Verdict::Landed) {
        registered_.unregister();
        newName_.clear();
    }
    return landed(verdict, error);
}

// A new unnamed file where no target was: named FILE.txt at once, in one step.
bool FileReplacement::linkAsTarget(FileError& error) {
    if (!stepAllowed(FileStep::Link, targetPath_, error)) {
        discard();
        return false;
    }
    bool linkFailed = false;
    const SaveClaim::Verdict verdict = claim_.land([&] {
        if (!folder_.link(file_, targetName_, error)) {
            linkFailed = true;
            return false;
        }
        // Named already: a failure to close takes the name back, so that no file that
        // may be incomplete is left under it; still under the target's lock, so that the
        // name taken back is never a newer save's. (A local file system, the only kind
        // with unnamed files, does not stall in a close.)
        if (stepAllowed(FileStep::Close, targetPath_, error) && file_.close(error)) return true;
        folder_.remove(targetName_);
        return false;
    });
    if (linkFailed) noteMadeMeanwhile(error);
    return landed(verdict, error);
}

// What came of a commit: true when it landed; otherwise the new file goes, and a save
// that gave way says why.
bool FileReplacement::landed(SaveClaim::Verdict verdict, FileError& error) {
    if (verdict == SaveClaim::Verdict::GivenUp)
        error = {FileErrorKind::GivenUp, 0, FileOperation::Rename};
    if (verdict == SaveClaim::Verdict::Overtaken)
        error = {FileErrorKind::Overtaken, 0, FileOperation::Rename};
    claim_ = SaveClaim();  // its target leaves the table once no save of it is in flight
    if (verdict == SaveClaim::Verdict::Landed) return true;
    discard();
    return false;
}

// A name refused that was free at begin(): if something has it now, another program made
// it meanwhile, and saying so tells more than the system's "File exists" (its code and
// the step refused are kept).
void FileReplacement::noteMadeMeanwhile(FileError& error) const {
    PathInfo now;
    FileError ignored;
    if (folder_.inspect(targetName_, now, ignored) && now.kind != PathKind::Missing)
        error = {FileErrorKind::MadeMeanwhile, error.code, error.operation};
}

void FileReplacement::discard() {
    FileError ignored;
    file_.close(ignored);
    if (!newName_.empty()) folder_.remove(newName_);
    registered_.unregister();
    newName_.clear();
}

}  // namespace z80
