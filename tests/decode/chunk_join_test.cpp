#include "decode/chunk_join.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/source_decoder.h"
#include "tests/support/chunked_decode.h"
#include "tests/support/kernel_blocks.h"
#include "tests/support/test_files.h"

namespace z80 {
namespace {

using test::bytesOf;

std::string repeated(const std::string& part, int times) {
    std::string whole;
    for (int i = 0; i < times; ++i) whole += part;
    return whole;
}

// Records whose line numbers hold 00 bytes, made to mislead the guess (the byte after a
// zero), followed by ordinary ones.
const std::string kOrdinary = repeated(bytesOf("\x0A\x00\x80\x2C\xB3xyz\x00"), 6);

struct CraftedCase {
    const char* name;
    std::string source;
};

// Sources whose guessed record starts are wrong, each decoded in chunks of every size and
// cut in two and three everywhere: the joined text must be the one parse's, byte for byte.
TEST(ChunkJoin, CraftedSourcesJoinToTheOneParse) {
    const CraftedCase cases[] = {
        {"zeros", std::string(150, '\0')},
        {"zeros offset by one: the parses never meet", '\x01' + std::string(150, '\0')},
        {"FF bytes", std::string(150, '\xFF')},
        {"a body of FF bytes, then the end marker",
         bytesOf("\x01\x00") + std::string(100, '\xFF') + '\0' + kOrdinary + bytesOf("\xFF\xFF")},
        {"00 FF FF over and over", repeated(bytesOf("\x00\xFF\xFF"), 50)},
        {"line numbers made of terminators", repeated(bytesOf("\x00\x00\x00"), 40) + kOrdinary},
        {"line 0 with bodies", repeated(bytesOf("\x00\x00\x41\x00\x00\x00\x80\x81\x00"), 12)},
        {"line -256 with a body of FF: the guess after its low byte reads the end marker",
         kOrdinary + repeated(bytesOf("\x00\xFF\xFF\x41\x00"), 8) + kOrdinary},
        {"empty bodies before line 256",
         repeated(bytesOf("\x05\x01\x00\x00\x01\x41\x00"), 12) + kOrdinary},
        {"line 512 holding the end marker's bytes",
         repeated(bytesOf("\x00\x02\xFF\xFF\x00"), 10) + kOrdinary},
        {"one record longer than many chunks",
         bytesOf("\x01\x00") + std::string(300, 'x') + '\0' + kOrdinary},
        {"no terminator at all", bytesOf("\x01\x00") + std::string(200, '\x81')},
        {"the end marker inside, records after it",
         kOrdinary + bytesOf("\xFF\xFF") + kOrdinary + kOrdinary},
        {"cut inside a line number", kOrdinary + bytesOf("\x07")},
        {"cut inside a body", kOrdinary + bytesOf("\x07\x00\x80\x81")},
    };
    for (const CraftedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& source = c.source;
        for (bool numbers : {true, false}) {
            SCOPED_TRACE(numbers ? "with line numbers" : "without");
            const DecodeResult expected = decodeSourceBytes(source, numbers, kScalarKernel);
            auto expectJoined = [&](const std::vector<std::size_t>& cuts) {
                const test::ChunkedDecode got = test::decodeInChunks(source, cuts, numbers);
                ASSERT_EQ(got.result.text, expected.text);
                ASSERT_EQ(got.result.lineCount, expected.lineCount);
                ASSERT_EQ(got.result.endsInsideLine, expected.endsInsideLine);
            };
            for (std::size_t size = 1; size <= source.size(); ++size) {
                SCOPED_TRACE(::testing::Message() << "chunks of " << size);
                expectJoined(test::cutsEvery(size, source));
            }
            for (std::size_t first = 0; first <= source.size(); ++first) {
                for (std::size_t second = first; second <= source.size(); second += 7) {
                    SCOPED_TRACE(::testing::Message() << "cut at " << first << " and " << second);
                    expectJoined({first, second});
                }
            }
        }
    }
}

// In an ordinary source the guesses are right: every chunk's own text is taken, and the
// join decodes no more than the records its chunks begin inside.
TEST(ChunkJoin, GuessesInAnOrdinarySourceAreTaken) {
    std::string source;
    for (int line = 10; source.size() < 20000; line += 10) {
        source += static_cast<char>(line & 0xFF);
        source += static_cast<char>(line >> 8);
        source += bytesOf("\x0A\xB3\x80\x2C\x85\x0A; a comment\x00");
    }
    const test::ChunkedDecode got =
        test::decodeInChunks(source, test::cutsEvery(1000, source), true);
    EXPECT_EQ(got.result.text, decodeSourceBytes(source, true).text);
    EXPECT_EQ(got.chunksTaken, got.chunks);
    EXPECT_LE(got.bytesDecodedHere, got.chunks * 20);
}

}  // namespace
}  // namespace z80
