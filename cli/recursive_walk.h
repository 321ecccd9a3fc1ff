#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/convert.h"
#include "cli/options.h"

namespace z80::cli {

// One source the converter is to take, in the order its messages are shown.
struct Source {
    std::string path;      // as it is opened
    std::string relative;  // where its FILE.txt goes below -o's folder
    // Set when it is settled without converting: left alone (a name ending in .txt, what
    // a walk skips) or failed (a folder that cannot be listed), with what to say.
    std::optional<Outcome> settled;
};

// The FILEs in their order, with -r each folder among them replaced by the regular files
// in and below it: names in byte order, each folder's files and folders where their names
// fall, links and what is not a regular file skipped (a note under -v), folders reached
// through a link never entered. Without -c and -f, a name ending in .txt is left alone:
// it is a FILE.txt, from this program or not (a note, but for -q; in a walk only under -v,
// as gzip -r is silent about its own outputs).
std::vector<Source> collectSources(const Options& options);

// Whether a name ends in ".txt" (on Windows in any case, as its names are).
bool endsInTxt(const std::string& name);

}  // namespace z80::cli
