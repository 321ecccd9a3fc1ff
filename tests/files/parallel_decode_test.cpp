#include "files/parallel_decode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "files/decoded_text_file.h"
#include "files/file_access.h"
#include "files/source_file.h"
#include "files/source_stream.h"
#include "tests/support/test_files.h"

namespace z80 {
namespace {

using test::bytesOf;

// A source of ordinary records, with now and then one made to mislead a guessed record
// start (line numbers holding 00 bytes, a body of FF after one, empty bodies).
std::string mixedSource(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string source;
    while (source.size() < size) {
        switch (random() % 8) {
            case 0:
                source += bytesOf("\x00\x01\xFF\xFF\x41\x00");
                break;
            case 1:
                source += bytesOf("\x00\x00\x00");
                break;
            case 2:
                source += bytesOf("\x05\x01\x00");
                break;
            default: {
                source += static_cast<char>(random() % 256);
                source += static_cast<char>(random() % 127);
                const std::size_t body = random() % 60;
                for (std::size_t i = 0; i < body; ++i)
                    source += static_cast<char>(1 + random() % 255);
                source += '\0';
            }
        }
    }
    return source;
}

struct Decoded {
    SourceFileResult result;
    std::string text;
};

Decoded decodeInParallel(const std::string& path, bool numbers, const ParallelDecode& how) {
    Decoded decoded;
    FileError error;
    File file = File::openSourceForReading(path, error);
    EXPECT_TRUE(file.isOpen());
    decoded.result = decodeInParallel(
        readerOf(file), numbers,
        [&decoded](const char* data, std::size_t size) {
            decoded.text.append(data, size);
            return true;
        },
        bestKernel(), how);
    return decoded;
}

// Files decoded on several threads, in chunks small and large, give what the one parse
// gives: the text, its lines, and how it ends (at the end marker, cut inside a record).
TEST(DecodeFileInParallel, GivesTheTextOfTheOneParse) {
    test::TempDir dir;
    const std::string path = dir.file("BIG.S");
    const std::string sources[] = {
        mixedSource(300000, 1),
        mixedSource(100000, 2) + bytesOf("\xFF\xFF") + mixedSource(5000, 3),
        mixedSource(50000, 4) + bytesOf("\x07\x00\x80"),
        '\x01' + std::string(70000, '\0'),
        // Runs of zeros, whose guesses fail, long enough that the join goes alone, guesses
        // again, and goes alone for longer; records between them whose guesses pay.
        mixedSource(20000, 7) + std::string(200000, '\0') + mixedSource(100000, 8) +
            std::string(300000, '\0') + mixedSource(20000, 9),
        "",
    };
    for (const std::string& source : sources) {
        test::writeFile(path, source);
        for (bool numbers : {true, false}) {
            const SourceFileResult expected = decodeSourceFile(path, numbers);
            for (const ParallelDecode& how : {ParallelDecode{3, 4096}, ParallelDecode{1, 777},
                                              ParallelDecode{7, 65536}, ParallelDecode{0, 5000}}) {
                SCOPED_TRACE(::testing::Message() << source.size() << " bytes, " << how.helpers
                                                  << " helpers, chunks of " << how.chunkSize);
                const Decoded got = decodeInParallel(path, numbers, how);
                EXPECT_EQ(got.result.status, SourceFileStatus::Decoded);
                ASSERT_EQ(got.text, expected.decoded.text);
                EXPECT_EQ(got.result.decoded.lineCount, expected.decoded.lineCount);
                EXPECT_EQ(got.result.decoded.endsInsideLine, expected.decoded.endsInsideLine);
            }
        }
    }
}

// The join is told when it goes alone and when it guesses again, in turn, only where
// guesses fail: in runs of zeros, not in ordinary records.
TEST(DecodeFileInParallel, JoinGoesAloneInRunsOfZerosOnly) {
    test::TempDir dir;
    const std::string path = dir.file("BIG.S");
    struct Row {
        std::string source;
        bool goesAlone;
    };
    const Row rows[] = {
        {mixedSource(300000, 10), false},
        {std::string(100000, '\0') + mixedSource(200000, 11), true},
    };
    for (const Row& row : rows) {
        test::writeFile(path, row.source);
        std::vector<bool> told;
        ParallelDecode how{3, 1000};
        how.joiningAlone = [&told](bool alone) { told.push_back(alone); };
        const Decoded got = decodeInParallel(path, false, how);
        EXPECT_TRUE(got.text == decodeSourceBytes(row.source, false).text);
        EXPECT_EQ(!told.empty(), row.goesAlone);
        for (std::size_t i = 0; i < told.size(); ++i) EXPECT_EQ(told[i], i % 2 == 0) << i;
        // Back to guessing for the records after the zeros.
        if (row.goesAlone) {
            EXPECT_EQ(told.size() % 2, 0u);
        }
    }
}

// A sink that wants no more stops the decode at once, and the threads with it; a reader
// that gives no more ends the source there.
TEST(DecodeFileInParallel, StopsWhenNothingWantsMore) {
    test::TempDir dir;
    const std::string path = dir.file("BIG.S");
    test::writeFile(path, mixedSource(400000, 5));
    FileError error;
    {
        File file = File::openSourceForReading(path, error);
        int pieces = 0;
        const SourceFileResult result = decodeInParallel(
            readerOf(file), false, [&pieces](const char*, std::size_t) { return ++pieces < 3; },
            bestKernel(), {3, 4096});
        EXPECT_EQ(result.status, SourceFileStatus::Stopped);
        EXPECT_TRUE(result.decoded.sinkRefused);
        EXPECT_EQ(pieces, 3);
    }
    // A reader that gives no more from 20480 bytes on (a chunk boundary), or fails there:
    // either way the source ends there, and its text is exactly that of the bytes before.
    for (const std::ptrdiff_t last : {std::ptrdiff_t{0}, std::ptrdiff_t{-1}}) {
        SCOPED_TRACE(last);
        File file = File::openSourceForReading(path, error);
        std::string text;
        const FileError failure{FileErrorKind::System, 5, FileOperation::Read};
        const SourceReadAt reader = [&](std::uint8_t* buffer, std::size_t size,
                                        std::uint64_t offset, FileError& e) {
            if (offset >= 20480) {
                if (last < 0) e = failure;
                return last;
            }
            return file.readAt(buffer, size, offset, e);
        };
        const SourceFileResult result =
            decodeInParallel(reader, false,
                             [&text](const char* data, std::size_t size) {
                                 text.append(data, size);
                                 return true;
                             },
                             bestKernel(), {3, 4096});
        EXPECT_EQ(result.status,
                  last < 0 ? SourceFileStatus::ReadError : SourceFileStatus::Decoded);
        EXPECT_EQ(result.error, last < 0 ? failure : FileError{});
        const std::string source = test::readFile(path);
        EXPECT_EQ(text, decodeSourceBytes(source.substr(0, 20480), false).text);
    }
}

TEST(DecodeFileInParallel, OnlyLargeSourcesAreWorthIt) {
    EXPECT_FALSE(worthDecodingInParallel(-1));
    EXPECT_FALSE(worthDecodingInParallel(30000));
    EXPECT_FALSE(worthDecodingInParallel(1 << 20));
    EXPECT_EQ(worthDecodingInParallel(64 << 20), std::thread::hardware_concurrency() > 1);
}

// The streaming pass over a source large enough to be decoded on several threads gives
// the sink and FILE.txt byte for byte what it gives on one thread, with either line end.
TEST(DecodeFileInParallel, StreamingPassSavesTheSameFile) {
    if (!worthDecodingInParallel(6 << 20)) GTEST_SKIP() << "one processor: never in parallel";
    test::TempDir dir;
    const std::string path = dir.file("BIG.S");
    // Ordinary records, and records between runs of zeros, where the join decodes alone
    // for a while and the save's writing moves to a thread of its own meanwhile.
    const std::string sources[] = {
        mixedSource(6 << 20, 6),
        mixedSource(1 << 20, 12) + std::string(1 << 20, '\0') + mixedSource(6 << 20, 13) +
            std::string(1 << 20, '\0') + mixedSource(1 << 20, 14),
    };
    for (const std::string& source : sources)
        for (const auto lineEnd : {DecodedTextFile::LineEnd::CrLf, DecodedTextFile::LineEnd::Lf}) {
            test::writeFile(path, source);
            std::string texts[2];
            std::string saved[2];
            for (const bool oneThread : {true, false}) {
                StreamRequest request;
                request.path = path;
                request.includeLineNumbers = true;
                request.lineEnd = lineEnd;
                request.oneThread = oneThread;
                request.sink = [&texts, oneThread](const char* data, std::size_t size) {
                    texts[oneThread].append(data, size);
                    return true;
                };
                request.save.wanted = true;
                request.save.durability = DecodedTextFile::Durability::Ordinary;
                const StreamResult result = streamSourceFile(request);
                EXPECT_EQ(result.source.status, SourceFileStatus::Decoded);
                EXPECT_TRUE(result.saved);
                saved[oneThread] = test::readFile(textFilePathFor(path));
            }
            EXPECT_FALSE(texts[true].empty());
            EXPECT_TRUE(texts[false] == texts[true]);
            EXPECT_TRUE(saved[false] == saved[true]);
        }
}

}  // namespace
}  // namespace z80
