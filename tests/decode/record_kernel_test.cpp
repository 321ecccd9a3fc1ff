#include "decode/kernel_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/kernel_blocks.h"
#include "tests/support/test_files.h"

namespace z80 {
namespace {

using test::BlockDecode;
using test::decodeInBlocks;

// Each test takes one kernel of the table straight and holds it to the plain loop on the
// same blocks.
class RecordKernelTest : public ::testing::TestWithParam<RecordKernel> {
  protected:
    void SetUp() override {
        if (!GetParam().runsHere())
            GTEST_SKIP() << GetParam().name << " needs " << GetParam().needs
                         << ", which this processor or system lacks";
    }
    DecodeRecordsFunction kernel() const { return GetParam().decodeRecords; }

    void expectSameAsScalar(const std::string& source, const std::vector<std::size_t>& cuts) {
        for (bool numbers : {true, false}) {
            const BlockDecode expected = decodeInBlocks(decodeRecordsScalar, source, {}, numbers);
            const BlockDecode got = decodeInBlocks(kernel(), source, cuts, numbers);
            ASSERT_EQ(got.text, expected.text);
            ASSERT_EQ(got.lineCount, expected.lineCount);
            ASSERT_EQ(got.where, expected.where);
            ASSERT_TRUE(got.stayedInRoom);
        }
    }
};

INSTANTIATE_TEST_SUITE_P(EveryKernel, RecordKernelTest, ::testing::ValuesIn(builtKernels()),
                         test::KernelName());

// A few hundred bytes of short and long records, tokens, control codes and tabs.
std::string mixedSource(unsigned seed, bool withEndMarker) {
    std::mt19937 random(seed);
    std::string source;
    while (source.size() < 400) {
        source += static_cast<char>(random() % 256);
        source += static_cast<char>(random() % 4 == 0 ? 0 : random() % 127);
        const std::size_t body = random() % 3 == 0 ? random() % 90 : random() % 12;
        for (std::size_t i = 0; i < body; ++i) {
            const unsigned kind = random() % 4;
            source += static_cast<char>(kind == 0   ? 0x80 + random() % 102
                                        : kind == 1 ? 1 + random() % 31
                                                    : 0x20 + random() % 224);
        }
        source += '\0';
    }
    if (withEndMarker) source += test::bytesOf("\xFF\xFF\x01\x00\x80\x00");
    return source;
}

// State carries across blocks: a cut anywhere (in a line number, a body, right after a
// terminator) gives the text of the whole source in one block.
TEST_P(RecordKernelTest, CutInTwoAnywhere) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const std::string source = mixedSource(seed, seed == 3);
        for (std::size_t cut = 0; cut <= source.size(); ++cut) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << ", cut at " << cut);
            expectSameAsScalar(source, {cut});
        }
    }
}

TEST_P(RecordKernelTest, BlocksOfEverySize) {
    const std::string source = mixedSource(4, false);
    for (std::size_t size = 1; size <= source.size(); ++size) {
        SCOPED_TRACE(size);
        expectSameAsScalar(source, test::cutsEvery(size, source));
    }
}

// Dense records whose texts all have four characters or fewer, each starting at every
// place of a 64-byte chunk in turn, so that line numbers of every length (also those
// with zero bytes) lie across every boundary inside it; and the same with one text of five
// or seven characters among them, which every chunk meets somewhere. Bytes of long texts
// after the end marker, which a kernel may classify ahead, must change nothing.
TEST_P(RecordKernelTest, DenseShortTextsAtEveryPlace) {
    constexpr unsigned char kShort[] = {0x80, 0x81, 0x83, 0xA9, 0xE4, 0x01, 0x0F, 0x0A, 'x', 0xFF};
    constexpr unsigned char kNumbers[][2] = {{0x00, 0x80}, {0x00, 0x00}, {0x39, 0x30},
                                             {0x0A, 0x00}, {0xFF, 0x7F}, {0x00, 0x01}};
    for (const unsigned longer : {0u, 0xC9u, 0xE5u, 0x1Fu}) {
        std::mt19937 random(longer);
        for (std::size_t shift = 0; shift < 64; ++shift) {
            SCOPED_TRACE(::testing::Message() << "long text " << longer << ", shift " << shift);
            std::string source = test::bytesOf("\x01\x00");
            source += std::string(shift, 'a');
            for (unsigned record = 0; record < 60; ++record) {
                source += '\0';
                const auto& number = kNumbers[random() % std::size(kNumbers)];
                source += static_cast<char>(number[0]);
                source += static_cast<char>(number[1]);
                for (auto i = random() % 6; i > 0; --i)
                    source += static_cast<char>(kShort[random() % std::size(kShort)]);
                if (longer != 0 && record % 7 == 3) source += static_cast<char>(longer);
            }
            source += test::bytesOf("\x00\xFF\xFF");
            expectSameAsScalar(source, {});
            expectSameAsScalar(source + std::string(200, static_cast<char>(0xC9)), {});
        }
    }
}

// The most output a block can give, and empty blocks.
TEST_P(RecordKernelTest, WorstCaseOutputStaysInItsRoom) {
    std::string source = test::bytesOf("\x00\x80");  // line -32768
    source += std::string(4096, '\x1F');             // "[#1F]" each
    source += test::bytesOf("\x00\x00\x80\x00\x00\x80\x00\x00\x80");
    for (std::size_t size : {1u, 2u, 3u, 96u, 97u, 4096u}) {
        SCOPED_TRACE(size);
        expectSameAsScalar(source, test::cutsEvery(size, source));
    }
    expectSameAsScalar(source, {0, 0, 5, 5, source.size()});
}

// The table is what decoding chooses from: the plain loop last, every name distinct (they
// name the cases above), and on processors that always have a vector kernel, that kernel.
TEST(KernelTable, BestFirstThePlainLoopLast) {
    const auto kernels = builtKernels();
    ASSERT_FALSE(kernels.empty());
    EXPECT_EQ(kernels.back().decodeRecords, &decodeRecordsScalar);
    EXPECT_TRUE(kernels.back().runsHere());
    std::vector<std::string> names;
    for (const RecordKernel& kernel : kernels) {
        SCOPED_TRACE(kernel.name);
        EXPECT_NE(std::string(kernel.needs), "");
        for (const std::string& seen : names) EXPECT_NE(seen, kernel.name);
        names.emplace_back(kernel.name);
    }
    // The best is the first that runs here.
    const RecordKernel& best = bestKernel();
    EXPECT_TRUE(best.runsHere());
    for (const RecordKernel& kernel : kernels) {
        if (&kernel == &best) break;
        EXPECT_FALSE(kernel.runsHere())
            << kernel.name << " runs here and comes before " << best.name;
    }
#if defined(__x86_64__)
    EXPECT_EQ(names, (std::vector<std::string>{"AVX512", "AVX2", "SSE2", "scalar"}));
    EXPECT_NE(best.decodeRecords, &decodeRecordsScalar) << "every x86-64 has SSE2";
#elif defined(__aarch64__)
    EXPECT_EQ(names, (std::vector<std::string>{"NEON", "scalar"}));
    EXPECT_EQ(best.decodeRecords, &decodeRecordsNeon) << "every AArch64 has NEON";
#elif defined(__wasm_simd128__)
    EXPECT_EQ(names, (std::vector<std::string>{"SIMD128", "scalar"}));
#elif defined(__wasm__)
    EXPECT_EQ(names, (std::vector<std::string>{"scalar"}));
#endif
}

}  // namespace
}  // namespace z80
