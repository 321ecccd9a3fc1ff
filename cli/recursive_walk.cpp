#include "cli/recursive_walk.h"

#include "cli/conversion_plan.h"
#include "cli/messages.h"
#include "cli/output_folder.h"
#include "files/folder_entries.h"

namespace z80::cli {

bool endsInTxt(const std::string& name) {
    // The length test comes first because size() - 4 would wrap around for a shorter name. ".txt"
    // alone counts too.
    return name.size() >= 4 && asComparedName(name.substr(name.size() - 4)) == ".txt";
}

File openSource(const Source& source, FileError& error) {
    if (source.folder != nullptr) return source.folder->openSource(source.name, error);
    if (source.path == "-") return File::standardInput(error);
    return File::openSourceForReading(source.path, error);
}

namespace {

// A source settled without converting: a note (done) or a failure, with what to say.
Source settledSource(const std::string& path, std::size_t given, bool done,
                     const std::string& message) {
    return {path, {}, nullptr, {}, given, Outcome{done, message}};
}

}  // namespace

bool SourceWalk::isWalked(const Options& options, const std::string& file) {
    return options.recursive && file != "-" && isFolder(file);
}

bool SourceWalk::entered(const FileIdentity& folder) const {
    return folder.known && entered_.count({folder.volume, folder.index}) != 0;
}

// Opens folder as a level of the walk; false when it is no level: entered before (all
// its files are taken already) or failed, with failed settled as the failure to show.
bool SourceWalk::enter(Folder folder, const std::string& path, const std::string& below,
                       Source& failed) {
    failed.settled.reset();
    FileError error;
    const FileIdentity identity = folder.identity();
    if (entered(identity)) return false;
    if (identity.known) entered_.insert({identity.volume, identity.index});
    Level level{std::make_shared<const Folder>(std::move(folder)), path, below, {}, 0};
    if (!level.folder->list(level.entries, error)) {
        failed = settledSource(path, given_ - 1, false, messageLine(path, error));
        return false;
    }
    levels_.push_back(std::move(level));
    return true;
}

Source SourceWalk::givenSource(const Options& options, std::size_t index) {
    const std::string& file = options.files[index];
    // The .txt rule is for files that are there: a FILE that is not fails as missing. Asked
    // without opening it, since a job may be saving over that very name meanwhile.
    if (!options.toStdout && !options.force && endsInTxt(file) && pathExists(file)) {
        const bool quiet = options.verbosity == Verbosity::Quiet;
        return settledSource(file, index, true,
                             quiet ? "" : messageLine(file, "already ends in .txt -- unchanged"));
    }
    return {file, relativeOutputName(file, {}), nullptr, {}, index, {}};
}

bool SourceWalk::next(Source& source) {
    for (;;) {
        if (levels_.empty()) {
            if (given_ == options_.files.size()) return false;
            const std::string& file = options_.files[given_++];
            if (!isWalked(options_, file)) {
                source = givenSource(options_, given_ - 1);
                return true;
            }
            FileError error;
            Folder folder = Folder::open(joinedPath(file, ""), error);
            if (!folder.isOpen()) {
                source = settledSource(file, given_ - 1, false, messageLine(file, error));
                return true;
            }
            if (!enter(std::move(folder), file, {}, source) && source.settled) return true;
            continue;
        }
        Level& level = levels_.back();
        if (level.at == level.entries.size()) {
            levels_.pop_back();
            continue;
        }
        const FolderEntry& entry = level.entries[level.at++];
        const std::string path = joinedPath(level.path, entry.name);
        const std::string below = joinedPath(level.below, entry.name);
        auto skip = [&](const char* why) {
            source = settledSource(path, given_ - 1, true, messageLine(path, why));
            return verbose();
        };
        switch (entry.kind) {
            case PathKind::Folder: {
                FileError error;
                Folder inside = level.folder->openInside(entry.name, false, error);
                if (!inside.isOpen()) {
                    // Swapped for a link since it was listed: a link, as if it had been one
                    // all along.
                    PathInfo now;
                    FileError ignored;
                    if (level.folder->inspect(entry.name, now, ignored) &&
                        now.kind == PathKind::Link) {
                        if (skip("a link; not followed")) return true;
                        continue;
                    }
                    source = settledSource(path, given_ - 1, false, messageLine(path, error));
                    return true;
                }
                if (!enter(std::move(inside), path, below, source) && source.settled) return true;
                continue;
            }
            case PathKind::RegularFile:
                if (!options_.toStdout && !options_.force && endsInTxt(entry.name)) {
                    if (skip("ends in .txt; skipped")) return true;
                    continue;
                }
                source = {path,         relativeOutputName(options_.files[given_ - 1], below),
                          level.folder, entry.name,
                          given_ - 1,   {}};
                return true;
            case PathKind::Link:
                if (skip("a link; not followed")) return true;
                continue;
            case PathKind::Other:
                if (skip("not a regular file; skipped")) return true;
                continue;
            case PathKind::Missing:
                continue;  // gone since the folder was listed
        }
    }
}

}  // namespace z80::cli
