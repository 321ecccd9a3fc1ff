#include "app/toolkit.h"

namespace z80::toolkit {

// Wine's rich edit spends some 5 KB on each line (0.7 GB for 2^17 short ones) and takes in
// long lines at some 30 KB a second, its memory growing meanwhile (1.4 GB after two
// minutes of INCBIN lines): 1 MiB and 2^16 lines keep it within about 0.5 GB.
ViewLimits sourceViewLimits() {
    return {std::size_t(1) << 20, std::size_t(1) << 16};
}

}  // namespace z80::toolkit
