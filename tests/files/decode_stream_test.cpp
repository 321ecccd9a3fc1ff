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

    std::string streamed;
    int pieces = 0;
    const DecodeResult result = decodeSourceFile(path, true, [&](const char* data, std::size_t n) {
        streamed.append(data, n);
        ++pieces;
        return true;
    });
    EXPECT_EQ(result.status, DecodeStatus::Decoded);
    EXPECT_TRUE(result.text.empty());
    EXPECT_EQ(result.lineCount, 20000u);
    EXPECT_GT(pieces, 1);
    EXPECT_EQ(streamed, decodeSourceFile(path, true).text);
}

TEST(DecodeStream, RefusingSinkStopsDecoding) {
    test::TempDir dir;
    const std::string path = writeBigSource(dir);
    int calls = 0;
    const DecodeResult result = decodeSourceFile(path, false, [&](const char*, std::size_t) {
        ++calls;
        return false;
    });
    EXPECT_EQ(result.status, DecodeStatus::Stopped);
    EXPECT_EQ(calls, 1);
    EXPECT_LT(result.lineCount, 20000u);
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
