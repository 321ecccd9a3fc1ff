/*
 * Makes the ordered list of sources from the FILEs given, walking folders depth first under -r.
 * Walk appends to the same list as collectSources, so files, notes and failures keep the order in
 * which they were met. An entry with an Outcome is already settled; the others are left to be
 * converted.
 */
#include "cli/recursive_walk.h"

#include "cli/batch.h"
#include "cli/messages.h"
#include "cli/output_folder.h"
#include "files/folder_entries.h"

namespace z80::cli {
namespace {

struct Walk {
    const Options& options;
    std::vector<Source>& sources;

    bool verbose() const { return options.verbosity == Verbosity::Verbose; }

    // Without -v nothing is added, so a skipped entry leaves no trace in the list.
    void skip(const std::string& path, const std::string& why) {
        if (verbose()) sources.push_back({path, {}, Outcome{true, messageLine(path, why)}});
    }

    // The folder at path, given as the FILE given; below is its path under that FILE.
    void enter(const std::string& given, const std::string& path, const std::string& below) {
        std::vector<FolderEntry> entries;
        FileError error;
        if (!listFolder(path, entries, error)) {
            // A folder that cannot be listed becomes one failed entry, and the walk goes on with
            // its neighbours.
            sources.push_back({path, {}, Outcome{false, messageLine(path, error)}});
            return;
        }
        for (const FolderEntry& entry : entries) {
            // Two paths grow together: for "../src" holding lib/x.S, entryPath is "../src/lib/x.S"
            // to open and entryBelow is "lib/x.S", from which relativeOutputName makes
            // "src/lib/x.S".
            const std::string entryPath = joinedPath(path, entry.name);
            const std::string entryBelow = joinedPath(below, entry.name);
            switch (entry.kind) {
                case PathKind::Folder:
                    enter(given, entryPath, entryBelow);
                    break;
                case PathKind::RegularFile:
                    if (!options.toStdout && !options.force && endsInTxt(entry.name))
                        skip(entryPath, "ends in .txt; skipped");
                    else
                        sources.push_back({entryPath, relativeOutputName(given, entryBelow), {}});
                    break;
                case PathKind::Link:
                    skip(entryPath, "a link; not followed");
                    break;
                case PathKind::Other:
                    skip(entryPath, "not a regular file; skipped");
                    break;
                case PathKind::Missing:
                    break;  // gone since the folder was listed
            }
        }
    }
};

}  // namespace

bool endsInTxt(const std::string& name) {
    // The length test comes first because size() - 4 would wrap around for a shorter name. ".txt"
    // alone counts too.
    return name.size() >= 4 && asComparedName(name.substr(name.size() - 4)) == ".txt";
}

std::vector<Source> collectSources(const Options& options) {
    std::vector<Source> sources;
    Walk walk{options, sources};
    for (const std::string& file : options.files) {
        // Folders are tested before the .txt rule, so with -r a folder named "old.txt" is still
        // walked. "-" is kept out because it stands for standard input.
        if (options.recursive && file != "-" && isFolder(file)) {
            walk.enter(file, file, {});
        } else if (!options.toStdout && !options.force && endsInTxt(file)) {
            // Unlike a skip in a walk, a FILE named directly keeps its entry under -q, with an
            // empty message.
            const bool quiet = options.verbosity == Verbosity::Quiet;
            sources.push_back(
                {file,
                 {},
                 Outcome{true,
                         quiet ? "" : messageLine(file, "already ends in .txt -- unchanged")}});
        } else {
            sources.push_back({file, relativeOutputName(file, {}), {}});
        }
    }
    return sources;
}

}  // namespace z80::cli
