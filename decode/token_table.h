#pragma once

#include <array>
#include <string>

#include "decode/token_bytes.h"

namespace z80 {

// The display text of every byte value that can stand in a line body.
using TokenTable = std::array<std::string, 256>;

// Fills the table on the first call and returns it; later calls return the same table.
// The application calls it once at start-up so that no drop ever waits for it.
const TokenTable& buildTokenTable();

}  // namespace z80
