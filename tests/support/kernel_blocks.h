#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "decode/record_kernel.h"

// Runs one record kernel by hand over a source cut into blocks, for the tests and the
// fuzzer to compare kernels on the same input.

namespace z80::test {

struct BlockDecode {
    std::string text;
    std::size_t lineCount = 0;
    RecordPlace where = RecordPlace::NumberLow;  // before finishing
    bool stayedInRoom = true;                    // no byte written past the room a block was given
};

// Decodes source with kernel in the blocks between cuts (ascending offsets into it), then
// finishes it. Each block sits in memory of its own exact size, so a sanitizer sees any
// read outside it; each gets exactly kernelRoomFor(count) bytes of output room, followed
// by guard bytes that must stay untouched.
BlockDecode decodeInBlocks(RecordKernel kernel, const std::string& source,
                           const std::vector<std::size_t>& cuts, bool includeLineNumbers);

// Names the instances of a test parametrised by KernelPath after the path.
struct KernelPathName {
    template <class ParamInfo>
    std::string operator()(const ParamInfo& info) const {
        return kernelPathName(info.param);
    }
};

// The cuts of source into blocks of size bytes.
std::vector<std::size_t> cutsEvery(std::size_t size, const std::string& source);

}  // namespace z80::test
