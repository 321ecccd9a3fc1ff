#include "decode/source_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "decode/kernel_table.h"
#include "decode/token_table.h"
#include "tests/support/chunked_decode.h"
#include "tests/support/kernel_blocks.h"
#include "tests/support/test_files.h"

namespace z80 {
namespace {

using test::bytesOf;
using test::SourceBuilder;

// Every test of DecodeSource runs once for each kernel of the table, handed to the decoder.
class DecodeSource : public ::testing::TestWithParam<RecordKernel> {
  protected:
    void SetUp() override {
        if (!GetParam().runsHere())
            GTEST_SKIP() << GetParam().name << " needs " << GetParam().needs
                         << ", which this processor or system lacks";
    }
    // Decodes bytes in one parse, and holds the decode in chunks joined (as a large file is
    // decoded on several threads) to it, with chunks small enough to cut every record.
    DecodeResult decode(const std::string& bytes, bool includeLineNumbers) const {
        DecodeResult result = decodeSourceBytes(bytes, includeLineNumbers, GetParam());
        for (std::size_t size : {1u, 3u, 64u, 1000u}) {
            if (size == 1 && bytes.size() > 4096) continue;  // a decoder a byte: too slow
            SCOPED_TRACE(::testing::Message() << "in chunks of " << size);
            const test::ChunkedDecode chunked = test::decodeInChunks(
                bytes, test::cutsEvery(size, bytes), includeLineNumbers, GetParam());
            EXPECT_EQ(chunked.result.text, result.text);
            EXPECT_EQ(chunked.result.lineCount, result.lineCount);
            EXPECT_EQ(chunked.result.endsInsideLine, result.endsInsideLine);
        }
        return result;
    }
};

INSTANTIATE_TEST_SUITE_P(EveryKernel, DecodeSource, ::testing::ValuesIn(builtKernels()),
                         test::KernelName());

struct DecodeCase {
    const char* name;
    std::string source;
    std::string withNumbers;
    std::string withoutNumbers;
};

TEST_P(DecodeSource, Cases) {
    const DecodeCase cases[] = {
        {"empty file", "", "", ""},
        {"end marker first", bytesOf("\xFF\xFF\x0A\x00\x80\x00"), "", ""},
        {"line with tab and LD", bytesOf("\x0A\x00\x80\x0A\xB3\x00\xFF\xFF"), "10 A\tLD \r\n",
         "A\tLD \r\n"},
        {"empty body", bytesOf("\x05\x00\x00\xFF\xFF"), "5 \r\n", "\r\n"},
        {"records after the end marker are never read",
         bytesOf("\x01\x00\x80\x00\xFF\xFF\x02\x00\x81\x00"), "1 A\r\n", "A\r\n"},
        {"ends right after a terminator", bytesOf("\x01\x00\x80\x00\x02\x00\x81\x00"),
         "1 A\r\n2 ADC \r\n", "A\r\nADC \r\n"},
        {"ends inside a body", bytesOf("\x01\x00\xB3\x41"), "1 LD A\r\n", "LD A\r\n"},
        {"ends right after a line number", bytesOf("\x01\x00\x80\x00\x07\x00"), "1 A\r\n7 \r\n",
         "A\r\n\r\n"},
        {"single byte after a terminator", bytesOf("\x01\x00\x80\x00\xC8"), "1 A\r\n200 \r\n",
         "A\r\n\r\n"},
        {"most negative", bytesOf("\x00\x80\x00"), "-32768 \r\n", "\r\n"},
        {"minus two", bytesOf("\xFE\xFF\x00"), "-2 \r\n", "\r\n"},
        {"largest", bytesOf("\xFF\x7F\x00"), "32767 \r\n", "\r\n"},
        {"zero", bytesOf("\x00\x00\x00"), "0 \r\n", "\r\n"},
        {"FF 00 is 255, not the end marker", bytesOf("\xFF\x00\x00"), "255 \r\n", "\r\n"},
        {"0D is shown, never a line break", bytesOf("\x01\x00\x0D\x41\x0D\x00"), "1 [#D]A[#D]\r\n",
         "[#D]A[#D]\r\n"},
        {"control codes and delete", bytesOf("\x01\x00\x01\x09\x1F\x20\x7F\x00"),
         "1 [#1][#9][#1F] \x7F\r\n", "[#1][#9][#1F] \x7F\r\n"},
        {"bytes E6 to FF stand for themselves", bytesOf("\x01\x00\xE5\xE6\xFE\xFF\x00"),
         "1 INCBIN \xE6\xFE\xFF\r\n", "INCBIN \xE6\xFE\xFF\r\n"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodeResult with = decode(c.source, true);
        EXPECT_FALSE(with.sinkRefused);
        EXPECT_EQ(with.text, c.withNumbers);
        EXPECT_EQ(decode(c.source, false).text, c.withoutNumbers);
    }
}

// A short file cut at every length: each cut must give exactly its partial text.
TEST_P(DecodeSource, TruncationSweep) {
    const std::string source = bytesOf("\x0A\x00\x80\x0A\xB3\x00\x14\x00\x81\x00\xFF\xFF");
    const std::vector<std::string> expected = {
        "",                                  // 0
        "10 \r\n",                           // 1: a lone byte is a line number
        "10 \r\n",                           // 2
        "10 A\r\n",                          // 3
        "10 A\t\r\n",                        // 4
        "10 A\tLD \r\n",                     // 5
        "10 A\tLD \r\n",                     // 6
        "10 A\tLD \r\n20 \r\n",              // 7
        "10 A\tLD \r\n20 \r\n",              // 8
        "10 A\tLD \r\n20 ADC \r\n",          // 9
        "10 A\tLD \r\n20 ADC \r\n",          // 10
        "10 A\tLD \r\n20 ADC \r\n255 \r\n",  // 11: FF alone, high byte 0
        "10 A\tLD \r\n20 ADC \r\n",          // 12: the end marker
    };
    ASSERT_EQ(expected.size(), source.size() + 1);
    for (std::size_t length = 0; length <= source.size(); ++length) {
        SCOPED_TRACE(length);
        const DecodeResult result = decode(source.substr(0, length), true);
        EXPECT_EQ(result.text, expected[length]);
        EXPECT_FALSE(result.sinkRefused);
    }
}

// Byte-at-a-time decoding straight from the rules, to compare the block-wise decoder with.
std::string referenceDecode(const std::string& bytes, bool numbers, std::size_t& lines) {
    const TokenTable& table = buildTokenTable();
    std::string text;
    std::size_t pos = 0;
    auto next = [&]() -> unsigned {
        return pos < bytes.size() ? static_cast<unsigned char>(bytes[pos++]) : 0u;
    };
    lines = 0;
    while (pos < bytes.size()) {
        const unsigned low = next();
        const unsigned high = next();
        const int value = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
        if (value == -1) break;
        ++lines;
        if (numbers) text += std::to_string(value) + " ";
        for (unsigned b = next(); b != 0; b = next()) text += table[b];
        text += "\r\n";
    }
    return text;
}

// Files of many blocks, with records of every length, so that line numbers, bodies and
// terminators fall on every side of each block boundary.
TEST_P(DecodeSource, AgreesWithByteAtATimeDecodingAcrossBlocks) {
    std::mt19937 random(1234);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::string source;
        const std::size_t size = kSourceBlockSize * 3 + random() % kSourceBlockSize;
        while (source.size() < size) {
            source += static_cast<char>(random() % 256);
            source += static_cast<char>(random() % 127);  // keeps FF FF rare
            const std::size_t body = random() % (round < 20 ? 20 : 5000);
            for (std::size_t i = 0; i < body; ++i) source += static_cast<char>(1 + random() % 255);
            source += '\0';
        }
        source.resize(size);
        for (bool numbers : {true, false}) {
            std::size_t lines = 0;
            const std::string expected = referenceDecode(source, numbers, lines);
            const DecodeResult result = decode(source, numbers);
            ASSERT_EQ(result.text, expected);
            EXPECT_EQ(result.lineCount, lines);
        }
    }
}

TEST_P(DecodeSource, LineNumberSplitAcrossTwoBlocks) {
    // The first record takes all but one byte of the first block, so the next line
    // number's two bytes are the last byte of the first block and the first of the second.
    const std::string body(kSourceBlockSize - 4, 'x');
    const std::string source = SourceBuilder().line(1, body).line(-300, {0xB3}).end().bytes();
    ASSERT_EQ(source[kSourceBlockSize - 1], static_cast<char>(0xD4));  // low byte of -300
    const DecodeResult result = decode(source, true);
    EXPECT_FALSE(result.sinkRefused);
    EXPECT_EQ(result.text, "1 " + body + "\r\n-300 LD \r\n");
    EXPECT_EQ(result.lineCount, 2u);
}

// Every line number through the table of formatted numbers, against the library's own
// formatting: FF FF is the end marker, so 0000 to FFFE.
TEST_P(DecodeSource, EveryLineNumber) {
    std::string source;
    std::string expected;
    for (unsigned bits = 0; bits < 0xFFFF; ++bits) {
        source += static_cast<char>(bits & 0xFF);
        source += static_cast<char>(bits >> 8);
        source += '\0';
        expected += std::to_string(static_cast<std::int16_t>(bits)) + " \r\n";
    }
    const DecodeResult result = decode(source, true);
    EXPECT_EQ(result.text, expected);
    EXPECT_EQ(result.lineCount, 0xFFFFu);
}

// Short patterns put at every offset of the vector kernels' 64-byte chunks, with records
// before and after so that they are decoded inside the blocks, not in the plain tail:
// terminators and line numbers across a chunk's end, zero bytes inside line numbers,
// plain runs around the vector width, and the end marker.
TEST_P(DecodeSource, PatternsAtEveryOffsetOfAChunk) {
    const std::string plain(100, 'x');
    const std::string tabs(40, '\x0A');
    const std::string patterns[] = {
        bytesOf("\x01\x00\x80\x00\x00\x00\x00"),          // line 1 "A"; line 0, empty
        bytesOf("\x05\x00\x00\x00\x01\x00\xB3\x00"),      // zero high bytes; line 256 LD
        bytesOf("\x00\x00\x00\x00\x00\x00\x00\x00\x00"),  // line 0, three times
        bytesOf("\x07\x00\x0D\x0A\x1F\x7F\xE5\xE6\xFF\x00"),
        bytesOf("\x08\x00") + plain.substr(0, 31) + bytesOf("\x80") + plain.substr(0, 32) +
            bytesOf("\x81") + plain.substr(0, 33) + '\0',
        bytesOf("\x09\x00") + plain.substr(0, 63) + '\0' + bytesOf("\x0A\x00") + plain + '\0' +
            bytesOf("\x0B\x00") + tabs + '\0',
        bytesOf("\x0C\x00\x80\x00\xFF\xFF\x01\x00\x80\x00"),  // the end marker
    };
    for (const std::string& pattern : patterns) {
        for (std::size_t offset = 0; offset < 130; ++offset) {
            SCOPED_TRACE(offset);
            std::string source = bytesOf("\x02\x00") + std::string(offset, 'y') + '\0';
            source += pattern;
            for (int i = 0; i < 20; ++i) source += bytesOf("\x03\x00\x80\x2C\xB3xyz\x00");
            for (bool numbers : {true, false}) {
                std::size_t lines = 0;
                const std::string expected = referenceDecode(source, numbers, lines);
                const DecodeResult result = decode(source, numbers);
                ASSERT_EQ(result.text, expected);
                ASSERT_EQ(result.lineCount, lines);
            }
        }
    }
}

}  // namespace
}  // namespace z80
