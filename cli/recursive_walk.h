#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "cli/convert.h"
#include "cli/options.h"
#include "files/folder.h"

namespace z80::cli {

// One source the converter is to take, in the order its messages are shown.
struct Source {
    std::string path;      // as messages show it, and as it is opened when folder is null
    std::string relative;  // where its FILE.txt goes below -o's folder
    // A source found in a walk is opened as name inside the folder the walk holds, and its
    // FILE.txt is saved there: no folder swapped for a link meanwhile can lead either
    // anywhere else.
    std::shared_ptr<const Folder> folder;
    std::string name;
    std::size_t given = 0;  // the FILE it is, or was found under
    // Set when it is settled without converting: left alone (a name ending in .txt, what
    // a walk skips) or failed (a folder that cannot be listed), with what to say.
    std::optional<Outcome> settled;
};

// The FILEs in their order, with -r each folder among them replaced by the regular files
// in and below it: names in byte order, each folder's files and folders where their names
// fall, links and what is not a regular file skipped (a note under -v), folders reached
// through a link never entered, and no folder entered twice in a run. Without -c and -f,
// a name ending in .txt is left alone: it is a FILE.txt, from this program or not (a note,
// but for -q; in a walk only under -v, as gzip -r is silent about its own outputs); a
// FILE that is not there is a FILE to fail, whatever its name.
//
// The sources come one at a time, each folder opened and listed when the walk reaches
// it: memory holds the names of the folders on the way down, not of the whole tree.
class SourceWalk {
  public:
    explicit SourceWalk(const Options& options) : options_(options) {}

    // The next source, false after the last.
    bool next(Source& source);

    // The FILEs that are folders to walk.
    static bool isWalked(const Options& options, const std::string& file);

    // The FILE options.files[index], given by itself (not walked).
    static Source givenSource(const Options& options, std::size_t index);

    // Whether the folder whose identity is given has been entered.
    bool entered(const FileIdentity& folder) const;

  private:
    struct Level {
        std::shared_ptr<const Folder> folder;
        std::string path;   // as messages show it
        std::string below;  // its path under the FILE given
        std::vector<FolderEntry> entries;
        std::size_t at = 0;
    };

    bool verbose() const { return options_.verbosity == Verbosity::Verbose; }
    bool enter(Folder folder, const std::string& path, const std::string& below, Source& failed);

    const Options& options_;
    std::size_t given_ = 0;  // the next FILE to take
    std::vector<Level> levels_;
    std::set<std::tuple<std::uint64_t, std::uint64_t>> entered_;
};

// Opens source for reading: a source found in a walk inside its folder, '-' as standard
// input, any other by its path.
File openSource(const Source& source, FileError& error);

// Whether a name ends in ".txt" (on Windows in any case, as its names are).
bool endsInTxt(const std::string& name);

}  // namespace z80::cli
