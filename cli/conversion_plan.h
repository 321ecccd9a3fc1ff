#pragma once

#include <vector>

#include "cli/output_folder.h"
#include "cli/recursive_walk.h"

namespace z80::cli {

// The sources as they are to be converted, each once and each FILE.txt once: a source
// named again is left out (withoutRepeats); one whose FILE.txt in the output folder an
// earlier source has already taken (the same name from another folder), or whose
// FILE.txt is itself one of the sources converted, is settled as not converted, with why.
// A FILE.txt left alone (a name ending in .txt) is no input. outputFolder may be null.
std::vector<Source> planConversions(const std::vector<Source>& sources,
                                    const OutputFolder* outputFolder);

}  // namespace z80::cli
