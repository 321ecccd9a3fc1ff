#pragma once

#include <cstdint>
#include <string>

#include "cli/options.h"
#include "files/file_access.h"

namespace z80::cli {

// What converting one FILE came to: whether it was done, and the lines to show for it on
// standard error (failures and warnings), in order.
struct Outcome {
    bool done = true;
    std::string messages;
    std::uint64_t bytes = 0;  // of the source, as far as it was read
};

class OutputFolder;
struct Source;

// Decodes source and saves FILE.txt beside it as the text is decoded (in the folder a
// walk holds, for a source found in one), or, given an output folder, as its relative
// name below it. A source that cannot be read to its end saves nothing, and the earlier
// FILE.txt stays as it was.
Outcome convertToFile(const Source& source, const Options& options,
                      const OutputFolder* outputFolder = nullptr);

// Decodes source ('-': standard input) onto output as the text is decoded; what was
// written before a failure stays written. A source that is the file standard output goes
// to is refused, not read.
Outcome convertToOutput(const Source& source, const Options& options, File& output);

}  // namespace z80::cli
