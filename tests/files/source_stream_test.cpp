// The one streaming pass: the sink's pieces, the progress another thread reads, FILE.txt
// saved in the same pass, and a failure at each step of reading and saving (made through
// the fault seam), after which nothing but what was there may be left in the folder.

#include "files/source_stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <string>

#include "tests/support/folder_listing.h"
#include "tests/support/step_gates.h"
#include "tests/support/test_files.h"

namespace z80 {
namespace {

using test::Listing;
using test::StepGates;

const std::string kEarlier = "good earlier text\r\n";

// Several pieces of text, and more than the writer writes before it overlaps the writing
// with the decoding (4 MiB): 30,000 lines of 40 four-character tokens.
std::string bigSource() {
    test::SourceBuilder source;
    for (int line = 0; line < 30000; ++line) source.line(line, std::string(40, '\xB7'));
    return source.end().bytes();
}

struct Streamed {
    StreamResult result;
    std::string pieces;  // what the sink was given
    std::uint64_t moved = 0;
};

Streamed streamAndSave(const std::string& path, bool save = true) {
    Streamed streamed;
    StreamProgress progress;
    StreamRequest request;
    request.path = path;
    request.includeLineNumbers = true;
    request.sink = [&](const char* data, std::size_t size) {
        streamed.pieces.append(data, size);
        return true;
    };
    request.save.wanted = save;
    request.progress = &progress;
    streamed.result = streamSourceFile(request);
    streamed.moved = progress.moved();
    return streamed;
}

TEST(SourceStream, SinkAndFileTxtGetTheTextOfOnePass) {
    test::TempDir dir;
    const std::string source = bigSource();
    test::writeFile(dir.file("BIG.S"), source);
    const std::string text = decodeSourceFile(dir.file("BIG.S"), true).decoded.text;

    const Streamed streamed = streamAndSave(dir.file("BIG.S"));
    EXPECT_EQ(streamed.result.source.status, SourceFileStatus::Decoded);
    EXPECT_EQ(streamed.result.source.decoded.lineCount, 30000u);
    EXPECT_TRUE(streamed.result.saved) << testing::PrintToString(streamed.result.saveError);
    EXPECT_TRUE(streamed.pieces == text);
    EXPECT_TRUE(test::readFile(dir.file("BIG.S.txt")) == text + "\r\n");
    // Every byte read and every byte of FILE.txt, no more.
    EXPECT_EQ(streamed.moved, source.size() + text.size() + 2);
}

// The text in --lf form: every CR out of the pieces and of FILE.txt, which ends in one LF.
TEST(SourceStream, LfLineEndsInSinkAndFileAlike) {
    test::TempDir dir;
    test::writeFile(dir.file("TWO.S"), test::SourceBuilder().line(1, {0x80}).line(2, {}).bytes());
    std::string pieces;
    StreamRequest request;
    request.path = dir.file("TWO.S");
    request.lineEnd = DecodedTextFile::LineEnd::Lf;
    request.sink = [&](const char* data, std::size_t size) {
        pieces.append(data, size);
        return true;
    };
    request.save.wanted = true;
    EXPECT_TRUE(streamSourceFile(request).saved);
    EXPECT_EQ(pieces, "A\n\n");
    EXPECT_EQ(test::readFile(dir.file("TWO.S.txt")), "A\n\n\n");
}

// A sink that wants no more (a full view) ends nothing of the save: the rest is read for
// FILE.txt alone. Without a save the stream stops there.
TEST(SourceStream, FullSinkStillSavesTheWholeText) {
    test::TempDir dir;
    test::writeFile(dir.file("BIG.S"), bigSource());
    const std::string text = decodeSourceFile(dir.file("BIG.S"), false).decoded.text;
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "saved" : "not saved");
        int calls = 0;
        StreamRequest request;
        request.path = dir.file("BIG.S");
        request.sink = [&](const char*, std::size_t) { return ++calls < 1; };
        request.save.wanted = save;
        const StreamResult result = streamSourceFile(request);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(result.saved, save);
        EXPECT_EQ(result.source.status,
                  save ? SourceFileStatus::Decoded : SourceFileStatus::Stopped);
        if (save) {
            EXPECT_TRUE(test::readFile(dir.file("BIG.S.txt")) == text + "\r\n");
        }
    }
}

// The sink has the whole text while the save still waits for the storage: what a view is
// filled with never waits for FILE.txt, and the progress so far can be read meanwhile.
TEST(SourceStream, SinkIsFilledWhileTheSaveWaits) {
    test::TempDir dir;
    const std::string source = test::SourceBuilder().line(7, {0x80, 0x0A, 0xB3}).end().bytes();
    test::writeFile(dir.file("GAME.S"), source);
    StepGates gates;
    gates.close(FileStep::Sync, 1);
    StreamProgress progress;
    std::string pieces;
    std::mutex piecesLock;
    StreamRequest request;
    request.path = dir.file("GAME.S");
    request.includeLineNumbers = true;
    request.sink = [&](const char* data, std::size_t size) {
        const std::lock_guard hold(piecesLock);
        pieces.append(data, size);
        return true;
    };
    request.save.wanted = true;
    request.progress = &progress;
    auto streamed = std::async(std::launch::async, [&] { return streamSourceFile(request); });
    ASSERT_TRUE(gates.waitUntilWaiting(FileStep::Sync, 1));
    {
        const std::lock_guard hold(piecesLock);
        EXPECT_EQ(pieces, "7 A\tLD \r\n");
    }
    EXPECT_EQ(progress.moved(), source.size() + 9 + 2);  // read, and written but the sync
    EXPECT_TRUE(progress.waitingForStorage());
    EXPECT_FALSE(test::fileExists(dir.file("GAME.S.txt")));
    gates.open(FileStep::Sync, 1);
    EXPECT_TRUE(streamed.get().saved);
    EXPECT_EQ(test::readFile(dir.file("GAME.S.txt")), "7 A\tLD \r\n\r\n");
}

struct StepFailure {
    const char* name;
    FileStep step;
    std::uint64_t nth;
    bool earlier;  // GAME.S.txt there before
    SourceFileStatus status;
    bool wholeTextInSink;  // a failed save ends nothing of what the sink is given
};

TEST(SourceStream, AFailureAtAnyStepLeavesTheFolderAsItWas) {
    const std::string source = bigSource();
    const FileError fault = systemError(EIO, FileOperation::None);
    const StepFailure cases[] = {
        {"open", FileStep::Open, 1, true, SourceFileStatus::CannotOpen, false},
        {"second read", FileStep::Read, 2, true, SourceFileStatus::ReadError, false},
        {"create", FileStep::Create, 1, true, SourceFileStatus::Decoded, true},
        {"first write", FileStep::Write, 1, true, SourceFileStatus::Decoded, true},
        {"third write", FileStep::Write, 3, false, SourceFileStatus::Decoded, true},
        {"a write on the writer's own thread", FileStep::Write, 18, true, SourceFileStatus::Decoded,
         true},
        {"sync", FileStep::Sync, 1, true, SourceFileStatus::Decoded, true},
        {"close, replacing", FileStep::Close, 1, true, SourceFileStatus::Decoded, true},
        {"rename", FileStep::Rename, 1, true, SourceFileStatus::Decoded, true},
#ifndef _WIN32
        // Only an unnamed new file (Linux) is linked.
        {"close, a new FILE.txt", FileStep::Close, 1, false, SourceFileStatus::Decoded, true},
        {"link, a new FILE.txt", FileStep::Link, 1, false, SourceFileStatus::Decoded, true},
        {"link, replacing", FileStep::Link, 1, true, SourceFileStatus::Decoded, true},
#endif
    };
    for (const StepFailure& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::writeFile(dir.file("GAME.S"), source);
        const std::string text = decodeSourceFile(dir.file("GAME.S"), true).decoded.text;
        if (c.earlier) test::writeFile(dir.file("GAME.S.txt"), kEarlier);
        StepGates gates;
        gates.fail(c.step, c.nth, fault);
        const Streamed streamed = streamAndSave(dir.file("GAME.S"));
        EXPECT_GE(gates.taken(c.step), c.nth) << "the step was never taken";
        EXPECT_EQ(streamed.result.source.status, c.status);
        EXPECT_FALSE(streamed.result.saved);
        const bool readFailed = c.step == FileStep::Open || c.step == FileStep::Read;
        EXPECT_EQ(readFailed ? streamed.result.source.error : streamed.result.saveError, fault);
        if (readFailed) {
            EXPECT_EQ(streamed.result.saveError, FileError{});
        }
        EXPECT_EQ(streamed.pieces == text, c.wholeTextInSink);
        Listing after{{"GAME.S", source}};
        if (c.earlier) after["GAME.S.txt"] = kEarlier;
        EXPECT_TRUE(test::listFolder(dir.file("")) == after) << "something changed or was left";
    }
}

// Given up while it reads: the stream stops at its next block, saves nothing, and its
// progress stays where it stopped.
TEST(SourceStream, GivenUpStopsAtTheNextBlockAndSavesNothing) {
    test::TempDir dir;
    const std::string source = bigSource();
    test::writeFile(dir.file("GAME.S"), source);
    test::writeFile(dir.file("GAME.S.txt"), kEarlier);
    StepGates gates;
    gates.close(FileStep::Read, 3);
    GiveUpToken token;
    StreamProgress progress;
    StreamRequest request;
    request.path = dir.file("GAME.S");
    request.save.wanted = true;
    request.token = &token;
    request.progress = &progress;
    auto streamed = std::async(std::launch::async, [&] { return streamSourceFile(request); });
    ASSERT_TRUE(gates.waitUntilWaiting(FileStep::Read, 3));
    EXPECT_FALSE(progress.waitingForStorage());
    EXPECT_TRUE(token.giveUp());
    gates.open(FileStep::Read, 3);
    const StreamResult result = streamed.get();
    EXPECT_EQ(result.source.status, SourceFileStatus::Stopped);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(gates.taken(FileStep::Read), 3u);
    EXPECT_EQ(progress.moved(), 3 * kSourceBlockSize);
    EXPECT_TRUE(test::listFolder(dir.file("")) ==
                (Listing{{"GAME.S", source}, {"GAME.S.txt", kEarlier}}));
}

}  // namespace
}  // namespace z80
