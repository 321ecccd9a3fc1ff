// The AVX-512 kernel, built for AVX-512 F, BW, VL, VBMI and VBMI2 (with POPCNT, BMI1 and
// BMI2) and run only where the processor has them all and the system saves the ZMM
// registers. As in the AVX2 kernel's file, nothing here may be inline code the linker
// could share with other callers.
//
// A chunk with many special bytes (a dense listing) is decoded with no branch per byte:
// the packed text of each of its 64 bytes is looked up as eight character planes (plane
// k: byte k of every byte's packed text; a two-table byte permute for the tokens, and a
// one-table one for the bytes below 40 where they need it), the planes are transposed
// into eight-byte slots, one text a slot, and each vector of eight slots is compressed in
// a register to its texts' characters and stored whole. Where all the chunk's texts have
// four characters or fewer and none but the tab is a control code's (most chunks), four
// planes and four-byte slots do, half the work. A chunk with few special bytes is walked
// as the other vector kernels walk it: copying its runs costs less there. A block whose
// samples have few (long plain lines) is handed to the AVX2 kernel whole: with no 512-bit
// instruction in it, the core keeps the clock that such instructions lower on some
// processors, and the AVX2 kernel's 256-bit compares spread over more ports than 512-bit
// ones into masks.

// GCC 12 warns of the undefined vector its own headers start some permutes from.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <immintrin.h>

#include "decode/record_kernel_avx2_steps.h"

namespace z80 {
namespace {

// Chunks with more special bytes than this are decoded through the planes; the walk
// wins below it (decode_bench: the dense and sparse sources, with and without -n). A
// block whose samples average kMostSampled or fewer goes to the AVX2 kernel whole.
constexpr int kMostWalked = 5;
constexpr int kMostSampled = 8;

struct Bytes64 {
    alignas(64) std::uint8_t at[64];
};

// The order the chunk's bytes are looked up in for slots of slotBytes (8 or 4), such that
// the transpose below gives slot vector m the texts of its n = 64 / slotBytes bytes nm to
// nm + n - 1 in order. Its rounds of unpacking work inside 128-bit lanes, and leave in
// lane L of slot vector m the slots of the lane's g = 16 / slotBytes bytes gm to gm + g - 1:
// so those must be bytes nm + gL to nm + gL + g - 1 of the chunk.
constexpr Bytes64 slotOrder(unsigned slotBytes) {
    const unsigned perVector = 64 / slotBytes;
    const unsigned perLane = 16 / slotBytes;
    Bytes64 order{};
    for (unsigned lane = 0; lane < 4; ++lane)
        for (unsigned m = 0; m < slotBytes; ++m)
            for (unsigned k = 0; k < perLane; ++k)
                order.at[16 * lane + perLane * m + k] =
                    static_cast<std::uint8_t>(perVector * m + perLane * lane + k);
    return order;
}
constexpr Bytes64 kSlotOrder = slotOrder(8);
constexpr Bytes64 kQuadSlotOrder = slotOrder(4);

[[gnu::always_inline]] inline __m512i load64(const void* p) {
    return _mm512_loadu_si512(p);
}

[[gnu::always_inline]] inline unsigned countBits(std::uint64_t bits) {
    return static_cast<unsigned>(__builtin_popcountll(bits));
}

// Byte k of the packed texts of the tokens among bytes (the chunk's, in slot order, and
// those of E6 to FF with them), the others 0. A two-table permute costs this processor two
// one-table ones: the bytes below 80 are looked up apart, and only where they need it.
[[gnu::always_inline]] inline __m512i lookUpTokens(const std::uint8_t (&plane)[256], __m512i bytes,
                                                   __mmask64 tokens) {
    return _mm512_maskz_permutex2var_epi8(tokens, load64(plane + 128), bytes, load64(plane + 192));
}

// Eight planes into eight vectors of eight slots: 8 x 64 bytes transposed in three rounds
// of unpacking bytes, words and double words.
[[gnu::always_inline]] inline void transposeIntoSlots(const __m512i (&planes)[8],
                                                      __m512i (&slots)[8]) {
    const __m512i low01 = _mm512_unpacklo_epi8(planes[0], planes[1]);
    const __m512i high01 = _mm512_unpackhi_epi8(planes[0], planes[1]);
    const __m512i low23 = _mm512_unpacklo_epi8(planes[2], planes[3]);
    const __m512i high23 = _mm512_unpackhi_epi8(planes[2], planes[3]);
    const __m512i low45 = _mm512_unpacklo_epi8(planes[4], planes[5]);
    const __m512i high45 = _mm512_unpackhi_epi8(planes[4], planes[5]);
    const __m512i low67 = _mm512_unpacklo_epi8(planes[6], planes[7]);
    const __m512i high67 = _mm512_unpackhi_epi8(planes[6], planes[7]);
    // Characters 0 to 3, and 4 to 7, of the lane's bytes 0-3, 4-7, 8-11 and 12-15.
    const __m512i first[4] = {
        _mm512_unpacklo_epi16(low01, low23), _mm512_unpackhi_epi16(low01, low23),
        _mm512_unpacklo_epi16(high01, high23), _mm512_unpackhi_epi16(high01, high23)};
    const __m512i second[4] = {
        _mm512_unpacklo_epi16(low45, low67), _mm512_unpackhi_epi16(low45, low67),
        _mm512_unpacklo_epi16(high45, high67), _mm512_unpackhi_epi16(high45, high67)};
#pragma GCC unroll 4
    for (unsigned x = 0; x < 4; ++x) {
        slots[2 * x] = _mm512_unpacklo_epi32(first[x], second[x]);
        slots[2 * x + 1] = _mm512_unpackhi_epi32(first[x], second[x]);
    }
}

// Four planes into four vectors of sixteen four-byte slots.
[[gnu::always_inline]] inline void transposeIntoSlots(const __m512i (&planes)[4],
                                                      __m512i (&slots)[4]) {
    const __m512i low01 = _mm512_unpacklo_epi8(planes[0], planes[1]);
    const __m512i high01 = _mm512_unpackhi_epi8(planes[0], planes[1]);
    const __m512i low23 = _mm512_unpacklo_epi8(planes[2], planes[3]);
    const __m512i high23 = _mm512_unpackhi_epi8(planes[2], planes[3]);
    slots[0] = _mm512_unpacklo_epi16(low01, low23);
    slots[1] = _mm512_unpackhi_epi16(low01, low23);
    slots[2] = _mm512_unpacklo_epi16(high01, high23);
    slots[3] = _mm512_unpackhi_epi16(high01, high23);
}

// Stores the texts of a vector of slots, their characters only, and advances past them.
// No text holds a zero byte and a slot is zero past its text's characters (the planes of
// the length are not looked up), so they are the slots' bytes that are not zero. The
// store is whole: up to 64 bytes past the texts are overwritten later.
[[gnu::always_inline]] inline char* putSlots(char* out, __m512i slots) {
    const __mmask64 chars = _mm512_test_epi8_mask(slots, slots);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(chars, slots));
    return out + countBits(chars);
}

// The next chunk, classified while this one is decoded: whether its texts need eight-byte
// slots is then known before its turn, and a wrong guess of the branch that chooses costs
// little. Set where a chunk of planes knows where the next one begins; end: the block's.
struct Lookahead {
    const std::uint8_t* p;
    const std::uint8_t* end;
    ChunkMasks masks;
    bool wide;
    // By byte 80 + j: the top bit of byte j set when its text has five characters or more;
    // by byte C0 + j: the next bit.
    __m512i longTokens;
};
thread_local Lookahead ahead;

// Walked chunks take the AVX2 kernel's steps; Avx512 adds the planes.
struct Avx512 : Avx2Steps {
    // As walkChunk returns, by the planes. specials: as walkChunk takes them;
    // terminators: the chunk's terminators; numberBytes: the bytes of the line numbers
    // after them.
    [[gnu::always_inline]] static std::size_t decodeByPlanes(ChunkContext& c, const std::uint8_t* p,
                                                             __m512i v, std::uint64_t specials,
                                                             std::uint64_t terminators,
                                                             std::uint64_t numberBytes,
                                                             char*& out) {
        // A line number that runs past the chunk is left to the next one, with its
        // terminator, so that every line number here is in the chunk. Without a branch:
        // one chunk in six or so ends so, too many to predict.
        // By the terminators among bytes 62 and 63: none, 62, 63, both.
        constexpr std::uint32_t kAdvances = 64 | 62 << 8 | 63 << 16 | 62 << 24;
        std::size_t advance = kAdvances >> (8 * (terminators >> 62)) & 0xFF;
        const std::uint64_t before = ~std::uint64_t{0} >> (64 - advance);
        terminators &= before;
        std::uint64_t written = ~numberBytes & before;  // the bytes whose texts are written
        std::uint64_t lineStarts = terminators;
        const __m512i ones = _mm512_set1_epi8(-1);
        const std::uint64_t endMarkers =
            _mm512_cmpeq_epi8_mask(_mm512_and_si512(load64(p + 1), load64(p + 2)), ones);
        if (const std::uint64_t ends = terminators & endMarkers) {
            const std::uint64_t through =
                ends ^ (ends - 1);  // to the first end marker's terminator
            written &= through;
            lineStarts &= through >> 1;  // the end marker begins no line
            advance = 0;
        }
        c.lines += countBits(lineStarts);
        // Most texts have four characters or fewer: where all of the chunk's do, slots of
        // four bytes hold them, half as many vectors to look up, transpose and compress.
        const bool narrow =
            ahead.p == p ? !ahead.wide : !needsWideSlots(v, specials & ~terminators, written);
        if (const std::uint8_t* next = p + advance; advance != 0 && ahead.end - next >= 128) {
            const __m512i nextV = load64(next);
            const ChunkMasks masks = classify64(nextV);
            // More bytes than will be written (those past an end marker): the guess may
            // only err towards wide slots.
            ahead.p = next;
            ahead.masks = masks;
            ahead.wide =
                needsWideSlots(nextV, masks.specials & ~masks.zeros, ~lineNumberBytes(masks.zeros));
        }
        if (narrow)
            putBySlots<4>(c, p, v, lineStarts, written, out);
        else
            putBySlots<8>(c, p, v, lineStarts, written, out);
        return advance;
    }

    // Whether a text of the written bytes of the chunk v has more than four characters,
    // or is a control code's other than the tab's: only eight-byte slots look those up.
    // nonZero: the special bytes of V::classify that are not zero.
    [[gnu::always_inline]] static bool needsWideSlots(__m512i v, std::uint64_t nonZero,
                                                      std::uint64_t written) {
        // One one-table permute, and the bit of C0 to FF moved to the top by an add.
        const __mmask64 high = _mm512_movepi8_mask(v);
        const __mmask64 upper = _mm512_movepi8_mask(_mm512_add_epi8(v, v));
        const __m512i flags = _mm512_permutexvar_epi8(v, ahead.longTokens);
        const __mmask64 longTokens =
            _mm512_movepi8_mask(_mm512_mask_add_epi8(flags, upper, flags, flags));
        return (((longTokens & high) | (nonZero & ~high)) & written) != 0;
    }

    // The texts of the written bytes of the chunk v at p, through slots of kSlot bytes:
    // four vectors of sixteen slots, or eight of eight for texts of five characters or
    // more.
    template <unsigned kSlot>
    [[gnu::always_inline]] static void putBySlots(const ChunkContext& c, const std::uint8_t* p,
                                                  __m512i v, std::uint64_t lineStarts,
                                                  std::uint64_t written, char*& out) {
        static_assert(kSlot == 4 || kSlot == 8);
        constexpr unsigned kSlotsPerVector = 64 / kSlot;
        const __m512i order = load64((kSlot == 4 ? kQuadSlotOrder : kSlotOrder).at);
        const __m512i bytes = _mm512_permutexvar_epi8(order, v);
        const __mmask64 high = _mm512_movepi8_mask(bytes);
        const __mmask64 writtenInOrder =
            _mm512_movepi8_mask(_mm512_permutexvar_epi8(order, _mm512_movm_epi8(written)));
        // Bytes 00 to 3F: the line end, the tab and other control codes, and characters
        // that stand for themselves, as 40 to 7F all do. With four-byte slots the chunk
        // has no control code but the tab, so the first two planes hold all their texts.
        const __mmask64 tokens = writtenInOrder & high;
        const __mmask64 upper = _mm512_movepi8_mask(_mm512_add_epi8(bytes, bytes));
        const __mmask64 lowHalf = writtenInOrder & ~high & ~upper;
        constexpr unsigned kLowHalfPlanes = kSlot == 4 ? 2 : 5;
        // The eighth plane is the texts' lengths, not written.
        const auto& planes = c.tables.tokenPlanes;
        __m512i looked[kSlot];
#pragma GCC unroll 8
        for (unsigned k = 0; k < kSlot; ++k) {
            looked[k] = k < 7 ? lookUpTokens(planes[k], bytes, tokens) : _mm512_setzero_si512();
            if (k < kLowHalfPlanes)
                looked[k] =
                    _mm512_mask_permutexvar_epi8(looked[k], lowHalf, bytes, load64(planes[k]));
        }
        looked[0] = _mm512_mask_mov_epi8(looked[0], writtenInOrder & ~high & upper, bytes);
        __m512i slots[kSlot];
        transposeIntoSlots(looked, slots);
        if (c.numberMask != 0) {
            // A line number's text (up to seven characters, its length taken out) takes
            // the slot of its first byte, and with four-byte slots that of its second,
            // next to it in memory. They are put in place by vector, and looked up first,
            // so that the loads from memory just written wait while the planes are worked
            // out.
            alignas(64) std::uint8_t numbers[kSlot * 65 + 8];
            constexpr PackedText kCharacters = ~(PackedText{0xFF} << kPackedLengthShift);
            const auto putNumber = [&](std::uint64_t left) {
                const std::uint64_t at = _tzcnt_u64(left);
                std::uint16_t number;  // the two bytes as they stand: x86-64 is little-endian
                std::memcpy(&number, p + at + 1, 2);
                const PackedText text = c.tables.lineNumbers[number] & kCharacters;
                std::memcpy(numbers + kSlot * at + kSlot, &text, 8);
            };
            // The first eight without a branch: the count of lines changes too much from
            // chunk to chunk for the end of a loop to be predicted. Those past the last
            // line (tzcnt gives 64 for none left) read the two bytes after the chunk,
            // which it has behind it, and write past the slots that are read.
            std::uint64_t left = lineStarts;
#pragma GCC unroll 8
            for (unsigned i = 0; i < 8; ++i, left &= left - 1) putNumber(left);
            for (; left != 0; left &= left - 1) putNumber(left);
            const std::uint64_t numberSlots =
                kSlot == 4 ? lineStarts << 1 | lineStarts << 2 : lineStarts << 1;
#pragma GCC unroll 8
            for (unsigned m = 0; m < kSlot; ++m) {
                const std::uint64_t here = numberSlots >> (kSlotsPerVector * m);
                const std::uint8_t* const from = numbers + 64 * m;
                if constexpr (kSlot == 4)
                    slots[m] =
                        _mm512_mask_loadu_epi32(slots[m], static_cast<__mmask16>(here), from);
                else
                    slots[m] = _mm512_mask_loadu_epi64(slots[m], static_cast<__mmask8>(here), from);
            }
        }
#pragma GCC unroll 8
        for (unsigned m = 0; m < kSlot; ++m) out = putSlots(out, slots[m]);
    }

    // As Avx2Steps::classify, in one vector: fewer instructions, though all compares run
    // on one port.
    [[gnu::always_inline]] static ChunkMasks classify64(__m512i v) {
        const __mmask64 token = _mm512_cmplt_epi8_mask(v, _mm512_set1_epi8(kTokensEndSigned));
        const __mmask64 control =
            _mm512_testn_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(0xE0)));
        const __mmask64 tab = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(0x0A));
        return {token | (control & ~tab), _mm512_testn_epi8_mask(v, v)};
    }

    [[gnu::always_inline]] static std::size_t decodeChunk(ChunkContext& c, const std::uint8_t* p,
                                                          char*& out) {
        const __m512i v = load64(p);
        const ChunkMasks masks = ahead.p == p ? ahead.masks : classify64(v);
        const std::uint64_t numberBytes = lineNumberBytes(masks.zeros);
        const std::uint64_t specials = masks.specials & ~numberBytes;
        if (countBits(specials) <= kMostWalked) return walkChunk<Avx512>(c, p, specials, out);
        return decodeByPlanes(c, p, v, specials, masks.zeros & ~numberBytes, numberBytes, out);
    }
};

// How many of the 64 bytes at p a walk would stop at, as near as a sample needs: p may
// begin inside a line number.
[[gnu::always_inline]] inline unsigned specialsIn(const std::uint8_t* p) {
    const ChunkMasks masks = Avx2Steps::classify(p);
    return countBits(masks.specials & ~lineNumberBytes(masks.zeros));
}

}  // namespace

char* decodeRecordsAvx512(const PackedTextTables& tables, RecordState& state,
                          const std::uint8_t* bytes, std::size_t count, char* out) {
    // A block whose two samples have few special bytes is left to the AVX2 kernel (see
    // above); the samples are taken with 256-bit steps, for the same reason. Either way
    // gives the same text. decode_bench's sources sample at 14 to 60 (dense) and 4 to 11
    // (sparse).
    constexpr std::size_t kSampled = 128 + 64;
    if (count >= kSampled && specialsIn(bytes) + specialsIn(bytes + count / 2) <= 2 * kMostSampled)
        return decodeRecordsAvx2(tables, state, bytes, count, out);
    // Only after that choice, so that a sparse block meets no 512-bit instruction. A fifth
    // character that is not 0 gets its top bit from a saturating add.
    const __m512i toTop = _mm512_set1_epi8(0x7F);
    const __m512i fifths = _mm512_adds_epu8(load64(tables.tokenPlanes[4] + 128), toTop);
    const __m512i upperFifths = _mm512_adds_epu8(load64(tables.tokenPlanes[4] + 192), toTop);
    const __m512i longTokens = _mm512_or_si512(
        _mm512_and_si512(fifths, _mm512_set1_epi8(static_cast<char>(0x80))),
        _mm512_and_si512(_mm512_srli_epi16(upperFifths, 1), _mm512_set1_epi8(0x40)));
    ahead = {nullptr, bytes + count, {0, 0}, false, longTokens};
    return decodeRecordsVector<Avx512>(tables, state, bytes, count, out);
}

}  // namespace z80
