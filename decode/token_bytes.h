#pragma once

// Which body bytes stand for tokens: the kTokenCount bytes from kFirstTokenByte on (80 to
// E5 hex). The token table's texts and the vector kernels' classification both follow
// from these, so neither can drift from the other.

namespace z80 {

constexpr unsigned kFirstTokenByte = 0x80;
constexpr unsigned kTokenCount = 102;
constexpr unsigned kTokenBytesEnd = kFirstTokenByte + kTokenCount;  // one past the last

}  // namespace z80
