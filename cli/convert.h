#pragma once

#include <string>

#include "cli/options.h"
#include "files/file_access.h"

namespace z80::cli {

// What converting one FILE came to: whether it was done, and the lines to show for it on
// standard error (failures and warnings), in order.
struct Outcome {
    bool done = true;
    std::string messages;
};

class OutputFolder;

// Decodes path and saves FILE.txt beside it as the text is decoded, or, given an output
// folder, as relative below it. A source that cannot be read to its end saves nothing,
// and the earlier FILE.txt stays as it was.
Outcome convertToFile(const std::string& path, const Options& options,
                      const OutputFolder* outputFolder = nullptr, const std::string& relative = {});

// Decodes path ('-': standard input) onto output as the text is decoded; what was written
// before a failure stays written. A path that is the file standard output goes to is
// refused, not read.
Outcome convertToOutput(const std::string& path, const Options& options, File& output);

}  // namespace z80::cli
