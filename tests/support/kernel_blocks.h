#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "decode/kernel_table.h"

// Runs one record kernel by hand over a source cut into blocks, for the tests and the
// fuzzer to compare kernels on the same input.

namespace z80::test {

struct BlockDecode {
    std::string text;
    std::size_t lineCount = 0;
    RecordPlace where = RecordPlace::NumberLow;  // before finishing
    bool stayedInRoom = true;                    // no byte written past the room a block was given
};

// Decodes source with decodeRecords in the blocks between cuts (ascending offsets into it), then
// finishes it. Each block sits in memory of its own exact size, so a sanitizer sees any
// read outside it; each gets exactly kernelRoomFor(count) bytes of output room, followed
// by guard bytes that must stay untouched.
BlockDecode decodeInBlocks(DecodeRecordsFunction decodeRecords, const std::string& source,
                           const std::vector<std::size_t>& cuts, bool includeLineNumbers);

// Names the instances of a test parametrised by a row of the kernel table after it.
struct KernelName {
    template <class ParamInfo>
    std::string operator()(const ParamInfo& info) const {
        return info.param.name;
    }
};

// The cuts of source into blocks of size bytes.
std::vector<std::size_t> cutsEvery(std::size_t size, const std::string& source);

}  // namespace z80::test

namespace z80 {

// How GoogleTest shows a row of the kernel table in its messages.
inline void PrintTo(const RecordKernel& kernel, std::ostream* out) {
    *out << kernel.name;
}

}  // namespace z80
