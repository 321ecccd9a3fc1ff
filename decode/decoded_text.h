#pragma once

#include <string>

namespace z80 {

// 8-bit text, one line per line record, every line ended by CR LF. Holds no zero byte.
using DecodedText = std::string;

}  // namespace z80
