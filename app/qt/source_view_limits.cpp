#include "app/toolkit.h"

namespace z80::toolkit {

// Qt's document holds 64 MiB of text, or 2^21 short lines, in some 0.3 GB, and takes it in
// within a few seconds; far below the 2^31 characters past which its layout crashes.
ViewLimits sourceViewLimits() {
    return {std::size_t(64) << 20, std::size_t(1) << 21};
}

}  // namespace z80::toolkit
