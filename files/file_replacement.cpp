#include "files/file_replacement.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>

namespace z80 {
namespace {

// The folder part of path, separator included ("" for a bare name).
std::string folderOf(const std::string& path) {
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("/\\:");
#else
    const std::size_t slash = path.rfind('/');
#endif
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A name no one else is likely to pick, in the same folder so that the final rename stays
// on one file system. Fixed in length, so a target whose name is already near the
// system's limit still gets one; exclusive creation settles any clash.
std::string candidateName(const std::string& folder) {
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
    std::string name = folder + ".z80recode-";
    for (int i = 0; i < 12; ++i, x >>= 4) name += kDigits[x & 15];
    return name + ".tmp";
}

}  // namespace

FileReplacement::~FileReplacement() {
    discard();
}

FileReplacement FileReplacement::begin(const std::string& targetPath, Durability durability,
                                       std::string& reason) {
    FileReplacement replacement;
    replacement.targetPath_ = targetPath;
    replacement.durability_ = durability;
    if (!inspectPath(targetPath, replacement.previous_, reason)) return replacement;
    const PathInfo& previous = replacement.previous_;
    if (previous.kind == PathKind::Folder || previous.kind == PathKind::Other) {
        reason = "not a regular file";
        return replacement;
    }
    if (previous.kind == PathKind::RegularFile && previous.readOnly) {
        reason = "read-only file";
        return replacement;
    }
    const std::string folder = folderOf(targetPath);
    // A new FILE.txt is made unnamed and named once whole: one step in the folder instead
    // of two (creating, renaming), which matters when many files are converted at once.
    if (previous.kind == PathKind::Missing) {
        replacement.file_ = File::createUnnamed(folder);
        if (replacement.file_.isOpen()) return replacement;
    }
    // Private while it is written when it will take an existing file's bits: a file
    // kept from others must not show its new content to them on the way.
    const bool privateMode = previous.kind == PathKind::RegularFile;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = candidateName(folder);
        File file = File::createNew(candidate, privateMode, reason);
        if (file.isOpen()) {
            replacement.newPath_ = candidate;
            replacement.file_ = std::move(file);
            return replacement;
        }
        // Only a name that happens to be taken is worth another try.
        PathInfo taken;
        std::string ignored;
        if (!inspectPath(candidate, taken, ignored) || taken.kind == PathKind::Missing) break;
    }
    return replacement;
}

bool FileReplacement::commit(std::string& reason) {
    if (!file_.isOpen()) return false;
    if (durability_ == Durability::Synced && !file_.syncToStorage(reason)) {
        discard();
        return false;
    }
    if (newPath_.empty()) {
        if (!file_.linkAs(targetPath_, reason)) {
            discard();
            return false;
        }
        // Named already: a failure to close takes the name back, so that no file that
        // may be incomplete is left under it.
        if (file_.close(reason)) return true;
        removeFile(targetPath_);
        return false;
    }
    const bool replacingFile = previous_.kind == PathKind::RegularFile;
    if (replacingFile) previousHeld_ = File::holdForReplacing(targetPath_);
    const bool done =
        (!replacingFile || file_.copyPermissions(previous_.permissions, reason)) &&
        file_.close(reason) &&
        replacePath(newPath_, targetPath_, previous_.kind != PathKind::Missing, reason);
    std::string ignored;
    previousHeld_.close(ignored);
    if (done) {
        newPath_.clear();
    } else {
        discard();
    }
    return done;
}

void FileReplacement::discard() {
    std::string ignored;
    file_.close(ignored);
    if (!newPath_.empty()) removeFile(newPath_);
    newPath_.clear();
}

}  // namespace z80
