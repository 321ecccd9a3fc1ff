#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "cli/output_folder.h"
#include "cli/recursive_walk.h"
#include "files/file_access.h"

namespace z80::cli {

// A name as the system compares names: on Windows, whose names ignore case, with its
// ASCII letters in lower case.
std::string asComparedName(std::string name);

// Where FILE.txt of file goes, the same for every name of that place: the identity of its
// folder and its own name (compared without case on Windows, as its names are), or the
// path itself where the folder cannot be looked at.
using TextFilePlace = std::tuple<bool, std::uint64_t, std::uint64_t, std::string>;
TextFilePlace placeOfTextFile(const std::string& file);

// The FILEs in their order, each FILE.txt once: a FILE named again ('a a', 'a ./a', or
// through a linked folder) is left out, since two conversions of it would race to save
// the same FILE.txt. Hard links of other names are kept: each has a FILE.txt of its own.
// places, when given, receives the place of each FILE kept (placeOfTextFile). A folder
// named alike by many FILEs (the usual *.s) is looked at once.
std::vector<std::string> withoutRepeats(const std::vector<std::string>& files,
                                        std::vector<TextFilePlace>* places = nullptr);

// The FILEs whose FILE.txt (outputs[i] of files[i]: beside it, or an output folder's) is
// itself one of the FILEs given, by name or by identity (a hard link to the FILE itself
// excepted: replacing FILE.txt leaves it whole). identities, when given, receives the
// identity of each FILE.
std::vector<bool> outputsThatAreInputs(const std::vector<std::string>& files,
                                       const std::vector<std::string>& outputs,
                                       std::vector<FileIdentity>* identities = nullptr);

// A source as planned, with what planning looked up of it (for one converted: where its
// FILE.txt goes and, when asked for, its own identity), which later checks use rather
// than look again.
struct PlannedSource {
    Source source;
    TextFilePlace place;
    FileIdentity identity;
};

// The sources as they are to be converted, each once and each FILE.txt once: a source
// named again is left out (withoutRepeats); one whose FILE.txt in the output folder an
// earlier source has already taken (the same name from another folder), or whose
// FILE.txt is itself one of the sources converted, is settled as not converted, with why.
// A FILE.txt left alone (a name ending in .txt) is no input. outputFolder may be null.
std::vector<PlannedSource> planConversions(const std::vector<Source>& sources,
                                           const OutputFolder* outputFolder, bool identitiesWanted);

// The same rules for sources that come one at a time from a walk, with no list of them
// all: the FILEs given by themselves are planned together as above (there are as many
// as the command line holds), and each source found in a walk is held to them, to what
// its own folder holds (a FILE.txt that the walk converts too, under -f) and, where two
// FILEs given could put FILE.txt files in the same place under -o, to the names taken so
// far.
class ConversionPlan {
  public:
    ConversionPlan(const Options& options, const OutputFolder* outputFolder);

    // The next source to convert or settle from walk; false after the last.
    bool next(SourceWalk& walk, Source& source);

  private:
    bool admitGiven(const SourceWalk& walk, Source& source);
    bool admitFound(Source& source);
    void takeOutput(Source& source);
    std::string outputOf(const Source& source) const;

    const Options& options_;
    const OutputFolder* outputFolder_;
    std::map<std::size_t, PlannedSource> given_;  // the FILEs given by themselves, planned
    std::set<std::string> givenNames_;
    std::set<std::tuple<std::uint64_t, std::uint64_t>> givenIdentities_;
    std::set<TextFilePlace> givenPlaces_;  // of those converted so far
    bool namesMayMeet_ = false;
    std::map<std::string, std::string> firstForOutput_;
};

}  // namespace z80::cli
