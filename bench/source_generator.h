#pragma once

#include <cstddef>
#include <string>

namespace z80::bench {

// A tokenised source of about `size` bytes that looks like real assembler: short lines
// of labels, mnemonics and operands, with comments now and then; about 40% token bytes.
std::string generateSource(std::size_t size);

// A source of about `size` bytes of long, mostly plain lines: about 35 bytes a record, one
// or two tokens in each, the rest operands and comments spelled out.
std::string generateSparseSource(std::size_t size);

}  // namespace z80::bench
