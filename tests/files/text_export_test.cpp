/*
 * Saves decoded text beside the dropped file, under its full name plus .txt, and reads the result
 * back byte for byte. exportDecodedText is called in two ways: with plain text, which it tries to
 * save as given, and with a SourceFileResult, whose status first decides whether anything is
 * written. A refused result leaves the earlier file alone and hands its own error on to the
 * caller.
 */
#include "files/decoded_text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "files/source_file.h"
#include "tests/support/test_files.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace z80 {
namespace {

TEST(ExportDecodedText, WritesTextAndOneMoreLineEnd) {
    struct Case {
        const char* name;
        std::string text;
        std::string file;
    };
    const Case cases[] = {
        {"empty text", "", "\r\n"},
        {"one line", "5 A\r\n", "5 A\r\n\r\n"},
        {"tabs and bytes E6 to FF unchanged", "\tLD \xE6\xFF\r\n", "\tLD \xE6\xFF\r\n\r\n"},
    };
    // The cases share one folder and one name, so from the second on each save also replaces the
    // file of the case before.
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dropped = dir.file("GAME.S");
        const ExportResult result = exportDecodedText(dropped, c.text);
        EXPECT_TRUE(result.saved) << testing::PrintToString(result.error);
        EXPECT_EQ(result.outputPath, dropped + ".txt");
        EXPECT_EQ(test::readFile(dropped + ".txt"), c.file);
    }
}

TEST(ExportDecodedText, DecodedRecordSavesExactBytes) {
    test::TempDir dir;
    const std::string dropped = dir.file("FIVE.S");
    // No end marker is added: a file that stops right after a complete line still counts as
    // decoded and may be saved.
    test::writeFile(dropped, test::SourceBuilder().line(5, {0x80}).bytes());
    const SourceFileResult source = decodeSourceFile(dropped, true);
    ASSERT_TRUE(exportDecodedText(dropped, source.decoded.text).saved);
    // 35 20 41 0D 0A is the decoded line "5 A" with its line end; the last 0D 0A is the one the
    // export adds.
    EXPECT_EQ(test::readFile(dropped + ".txt"), test::bytesOf("\x35\x20\x41\x0D\x0A\x0D\x0A"));
}

TEST(ExportDecodedText, ReplacesAnExistingFileAndKeepsTheExtension) {
    test::TempDir dir;
    const std::string dropped = dir.file("NOTES.txt");
    // The old file is far longer than the 7 bytes that replace it, so writing over it without
    // dropping the rest would leave a tail of o's.
    test::writeFile(dropped + ".txt", std::string(1000, 'o'));
    const ExportResult result = exportDecodedText(dropped, "new\r\n");
    EXPECT_TRUE(result.saved);
    // The suffix is appended even to a name that already ends in .txt, so the output never takes
    // the name of the dropped file.
    EXPECT_EQ(result.outputPath, dir.file("NOTES.txt.txt"));
    EXPECT_EQ(test::readFile(dir.file("NOTES.txt.txt")), "new\r\n\r\n");
}

TEST(ExportDecodedText, FailureIsReportedAndWritesNothing) {
    test::TempDir dir;
    // The output name is taken by a folder: neither creating nor truncating can work.
    const std::string dropped = dir.file("DIR.S");
    std::filesystem::create_directory(dropped + ".txt");
    const ExportResult result = exportDecodedText(dropped, "text\r\n");
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.error, (FileError{FileErrorKind::NotRegularFile, 0, FileOperation::Inspect}));
    // The folder is empty and so could easily be removed to make room; it must still be there.
    EXPECT_TRUE(std::filesystem::is_directory(dropped + ".txt"));
}

// Only a source read to its end is saved: a text cut short by a failed read, or by a sink
// that stopped, would replace a good earlier FILE.txt with part of one.
TEST(ExportDecodedText, OnlyAWholeDecodeIsSaved) {
    // No system call fails in this test: the codes are only there to be handed back unchanged.
    const FileError readFailed = systemError(5, FileOperation::Read);
    const FileError openFailed = systemError(2, FileOperation::Open);
    const struct {
        SourceFileStatus status;
        FileError error;
        bool saved;
    } cases[] = {{SourceFileStatus::Decoded, {}, true},
                 {SourceFileStatus::ReadError, readFailed, false},
                 {SourceFileStatus::Stopped, {}, false},
                 {SourceFileStatus::CannotOpen, openFailed, false}};
    test::TempDir dir;
    const std::string dropped = dir.file("CARD.S");
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        // Written afresh for each case, because the Decoded case replaces it and the later ones
        // need the earlier text back.
        test::writeFile(dropped + ".txt", "good earlier text\r\n");
        SourceFileResult source;
        source.status = c.status;
        // Every case carries the same text, even CannotOpen, so having text cannot be what decides
        // whether it is saved.
        source.decoded.text = "part\r\n";
        source.decoded.sinkRefused = c.status == SourceFileStatus::Stopped;
        source.error = c.error;
        EXPECT_EQ(shouldSaveDecodedText(source), c.saved);
        const ExportResult result = exportDecodedText(dropped, source);
        EXPECT_EQ(result.saved, c.saved);
        // For Stopped the error is empty although nothing was saved, so a caller has to look at
        // saved and not at the error alone.
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(test::readFile(dropped + ".txt"),
                  c.saved ? "part\r\n\r\n" : "good earlier text\r\n");
        // CARD.S itself is never created, so the single entry is CARD.S.txt; a temporary file left
        // by a save would make it two.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  1)
            << "no file left beside it";
    }
}

#ifndef _WIN32
// A file that may be written but not read is still replaced, and the new file keeps the
// old one's mode.
TEST(ExportDecodedText, WriteOnlyFileIsReplacedKeepingItsMode) {
    if (::geteuid() == 0) GTEST_SKIP() << "running as root: mode bits do not apply";
    test::TempDir dir;
    const std::string dropped = dir.file("W.S");
    test::writeFile(dropped + ".txt", std::string(100, 'o'));
    // Mode 0200 lets the owner write but not read, so a save that had to read the old file first
    // would fail here.
    ASSERT_EQ(::chmod((dropped + ".txt").c_str(), 0200), 0);
    const ExportResult result = exportDecodedText(dropped, "x\r\n");
    EXPECT_TRUE(result.saved) << testing::PrintToString(result.error);
    struct stat info {};
    ASSERT_EQ(::stat((dropped + ".txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0200u);
    // The new file has kept mode 0200, so it must be made readable before its bytes can be
    // checked, and only after the mode has been compared.
    ASSERT_EQ(::chmod((dropped + ".txt").c_str(), 0600), 0);
    EXPECT_EQ(test::readFile(dropped + ".txt"), "x\r\n\r\n");
}
#endif

}  // namespace
}  // namespace z80
