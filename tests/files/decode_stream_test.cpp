// Decoding into a sink: the pieces make up exactly the text the window gets, a refusing
// sink stops decoding, and the result tells a file cut short inside a line.

#include <gtest/gtest.h>

#include <string>

#include "files/source_file.h"
#include "tests/support/test_files.h"

namespace z80 {
namespace {

using test::bytesOf;
using test::SourceBuilder;

// Several pieces' worth of text: 20,000 lines of 40 four-character tokens.
std::string writeBigSource(const test::TempDir& dir) {
    SourceBuilder source;
    for (int line = 0; line < 20000; ++line) source.line(line, std::string(40, '\xB7'));
    const std::string path = dir.file("BIG.S");
    test::writeFile(path, source.end().bytes());
    return path;
}

TEST(DecodeStream, PiecesMakeUpTheWholeText) {
    test::TempDir dir;
    const std::string path = writeBigSource(dir);

    const std::string whole = decodeSourceFile(path, true).decoded.text;
    // With a buffer of its own, and with one lent that every piece is then handed out of.
    DecoderBuffer lent;
    for (DecoderBuffer* buffer : {static_cast<DecoderBuffer*>(nullptr), &lent}) {
        SCOPED_TRACE(buffer == nullptr ? "its own buffer" : "a lent buffer");
        std::string streamed;
        int pieces = 0;
        bool inLent = true;
        const SourceFileResult result = decodeSourceFile(
            path, true,
            [&](const char* data, std::size_t n) {
                streamed.append(data, n);
                ++pieces;
                inLent = inLent && data >= lent.data() && data + n <= lent.data() + lent.kSize;
                return true;
            },
            bestKernel(), buffer);
        EXPECT_EQ(result.status, SourceFileStatus::Decoded);
        EXPECT_FALSE(result.decoded.sinkRefused);
        EXPECT_TRUE(result.decoded.text.empty());
        EXPECT_EQ(result.decoded.lineCount, 20000u);
        EXPECT_GT(pieces, 1);
        EXPECT_EQ(streamed, whole);
        EXPECT_EQ(inLent, buffer != nullptr);
    }
}

TEST(DecodeStream, RefusingSinkStopsDecoding) {
    test::TempDir dir;
    const std::string path = writeBigSource(dir);
    int calls = 0;
    const SourceFileResult result = decodeSourceFile(path, false, [&](const char*, std::size_t) {
        ++calls;
        return false;
    });
    EXPECT_EQ(result.status, SourceFileStatus::Stopped);
    EXPECT_TRUE(result.decoded.sinkRefused);
    EXPECT_EQ(result.error, FileError{});
    EXPECT_EQ(calls, 1);
    EXPECT_LT(result.decoded.lineCount, 20000u);
}

TEST(DecodeStream, EndsInsideLineNamesACutShortFile) {
    struct Case {
        const char* name;
        std::string source;
        bool endsInsideLine;
    };
    const Case cases[] = {
        {"empty file", "", false},
        {"end marker", bytesOf("\x01\x00\x80\x00\xFF\xFF"), false},
        {"ends right after a terminator", bytesOf("\x01\x00\x80\x00"), false},
        {"ends inside a body", bytesOf("\x01\x00\xB3\x41"), true},
        {"ends right after a line number", bytesOf("\x01\x00\x80\x00\x07\x00"), true},
        {"ends after one byte of a line number", bytesOf("\x01\x00\x80\x00\xC8"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeSourceBytes(c.source, false).endsInsideLine, c.endsInsideLine);
    }
}

}  // namespace
}  // namespace z80
