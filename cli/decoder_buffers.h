#pragma once

#include "decode/source_decoder.h"

namespace z80::cli {

// A decoder's buffer for one conversion, taken from those that earlier conversions have
// given back, and given back when it goes: a new one would be mapped and faulted in afresh
// for every small file of a batch. Any thread may take one.
class PooledDecoderBuffer {
  public:
    PooledDecoderBuffer();
    ~PooledDecoderBuffer();
    PooledDecoderBuffer(const PooledDecoderBuffer&) = delete;
    PooledDecoderBuffer& operator=(const PooledDecoderBuffer&) = delete;

    DecoderBuffer* get() { return &buffer_; }

  private:
    DecoderBuffer buffer_;
};

}  // namespace z80::cli
