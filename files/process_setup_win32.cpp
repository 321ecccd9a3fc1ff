#include <limits>

#include "files/process_setup.h"

namespace z80 {

bool prepareProcessForFiles() {
    return true;
}

// Windows has no per-process limit on open handles worth counting (about 16 million).
std::size_t filesStillOpenable() {
    return std::numeric_limits<std::size_t>::max() / 2;
}

}  // namespace z80
