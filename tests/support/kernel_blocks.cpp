/*
 * Feeds a source to a record kernel block by block and gathers the text, the line count and the
 * final place in one BlockDecode. A single RecordState is carried through the blocks, so a record
 * cut in two continues in the next one. If the kernel has not reached the end by itself,
 * finishRecords gets the same state and adds the closing text.
 */
#include "tests/support/kernel_blocks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "decode/packed_text.h"

namespace z80::test {
namespace {

constexpr std::size_t kGuard = 64;
constexpr char kGuardByte = 0x5A;

// Runs the kernel on one block and appends what it wrote.
void decodeBlock(DecodeRecordsFunction decodeRecords, const std::uint8_t* from, std::size_t count,
                 RecordState& state, BlockDecode& decoded) {
    const auto block = std::make_unique<std::uint8_t[]>(count);
    if (count != 0) std::memcpy(block.get(), from, count);
    const std::size_t room = kernelRoomFor(count);
    // An overrun of up to 64 bytes lands in the guard, inside the vector, where the check below
    // finds it.
    std::vector<char> out(room + kGuard, kGuardByte);
    const char* end = decodeRecords(buildPackedTextTables(), state, block.get(), count, out.data());
    decoded.text.append(out.data(), static_cast<std::size_t>(end - out.data()));
    if (std::any_of(out.begin() + static_cast<std::ptrdiff_t>(room), out.end(),
                    [](char c) { return c != kGuardByte; }))
        decoded.stayedInRoom = false;
}

}  // namespace

BlockDecode decodeInBlocks(DecodeRecordsFunction decodeRecords, const std::string& source,
                           const std::vector<std::size_t>& cuts, bool includeLineNumbers) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(source.data());
    BlockDecode decoded;
    RecordState state;
    state.includeLineNumbers = includeLineNumbers;
    std::size_t from = 0;
    // One block more than there are cuts: cuts {4, 8} in 10 bytes give 0-4, 4-8 and 8-10, and no
    // cuts give the whole source. Once the state is Ended, later blocks are not handed over.
    for (std::size_t i = 0; i <= cuts.size() && state.where != RecordPlace::Ended; ++i) {
        const std::size_t to = i < cuts.size() ? cuts[i] : source.size();
        decodeBlock(decodeRecords, bytes + from, to - from, state, decoded);
        from = to;
    }
    decoded.where = state.where;
    if (state.where != RecordPlace::Ended) {
        char out[16];
        const char* end = finishRecords(buildPackedTextTables(), state, out);
        decoded.text.append(out, static_cast<std::size_t>(end - out));
    }
    decoded.lineCount = state.lineCount;
    return decoded;
}

// Size 4 over 10 bytes gives {4, 8}; size 5 gives only {5}, as a cut at the very end would add an
// empty block. size must not be zero, or the loop would not advance.
std::vector<std::size_t> cutsEvery(std::size_t size, const std::string& source) {
    std::vector<std::size_t> cuts;
    for (std::size_t at = size; at < source.size(); at += size) cuts.push_back(at);
    return cuts;
}

}  // namespace z80::test
