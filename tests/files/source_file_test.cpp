/*
 * Runs decodeSourceFile on real paths and checks the status, error and text it hands back. Errors
 * are compared whole, so the operation named in them must match too: a path may be turned down at
 * Inspect, at Open or only at Read. The first two both end as CannotOpen and the last as
 * ReadError. Tests that rely on mode bits, /proc or a FIFO are built only where _WIN32 is not
 * defined.
 */
#include "files/source_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace z80 {
namespace {

using test::SourceBuilder;

// What each system says of a path that names nothing, of no path at all and of a folder
// given as a source (POSIX has a code for it, Windows only "access denied").
#ifdef _WIN32
constexpr int kNoSuchFile = ERROR_FILE_NOT_FOUND;
constexpr int kNoPath = ERROR_PATH_NOT_FOUND;
constexpr int kIsFolder = 0;
#else
constexpr int kNoSuchFile = ENOENT;
constexpr int kNoPath = ENOENT;
constexpr int kIsFolder = EISDIR;
#endif

TEST(DecodeSourceFile, DecodesAFileWithoutChangingIt) {
    test::TempDir dir;
    const std::string path = dir.file("GAME.S");
    // 0x80 gives A, and 0x0A 0xB3 give a tab and "LD ". The junk lies after the end marker, so it
    // must not reach the text.
    const std::string source = SourceBuilder().line(10, {0x80, 0x0A, 0xB3}).end().bytes() + "junk";
    test::writeFile(path, source);
    // Rewriting the file with the same bytes would pass the content check below, so its write time
    // is compared as well.
    const auto before = std::filesystem::last_write_time(path);
    const SourceFileResult result = decodeSourceFile(path, true);
    EXPECT_EQ(result.status, SourceFileStatus::Decoded);
    EXPECT_EQ(result.error, FileError{});
    EXPECT_EQ(result.decoded.text, "10 A\tLD \r\n");
    EXPECT_EQ(test::readFile(path), source);
    EXPECT_EQ(std::filesystem::last_write_time(path), before);
}

TEST(DecodeSourceFile, MissingPathIsNotCreated) {
    test::TempDir dir;
    const std::string path = dir.file("GONE.S");
    const SourceFileResult result = decodeSourceFile(path, false);
    EXPECT_EQ(result.status, SourceFileStatus::CannotOpen);
    // The path is refused at Inspect, before any open that could create it.
    EXPECT_EQ(result.error, systemError(kNoSuchFile, FileOperation::Inspect));
    EXPECT_TRUE(result.decoded.text.empty());
    EXPECT_FALSE(test::fileExists(path));
}

TEST(DecodeSourceFile, FolderAndEmptyPathCannotBeOpened) {
    test::TempDir dir;
    const struct {
        std::string path;
        FileError error;
    } cases[] = {
        {dir.path().string(), {FileErrorKind::IsFolder, kIsFolder, FileOperation::Inspect}},
        {"", systemError(kNoPath, FileOperation::Inspect)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const SourceFileResult result = decodeSourceFile(c.path, false);
        EXPECT_EQ(result.status, SourceFileStatus::CannotOpen);
        EXPECT_EQ(result.error, c.error);
    }
}

#ifndef _WIN32
TEST(DecodeSourceFile, ReadOnlyFileDecodes) {
    test::TempDir dir;
    const std::string path = dir.file("ROM.S");
    test::writeFile(path, SourceBuilder().line(1, {0x80}).end().bytes());
    // For an ordinary user, an open that also asked for write access would fail on mode 0444, so
    // success shows that reading is all the decoder asks for.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: mode bits do not stop root from writing, so "
                        "this shows nothing here (CI also runs it as an ordinary user)";
    const SourceFileResult result = decodeSourceFile(path, false);
    EXPECT_EQ(result.status, SourceFileStatus::Decoded);
    EXPECT_EQ(result.decoded.text, "A\r\n");
}

// Linux's /proc/self/mem is a regular file whose first read fails (nothing is mapped at
// address 0): decoding stops there and says why.
TEST(DecodeSourceFile, ReadErrorIsReported) {
    if (!test::fileExists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
    const SourceFileResult result = decodeSourceFile("/proc/self/mem", true);
    EXPECT_EQ(result.status, SourceFileStatus::ReadError);
    EXPECT_EQ(result.error, systemError(EIO, FileOperation::Read));
    // Not one byte arrived before the failure, so there is no text, not even a line number.
    EXPECT_EQ(result.decoded.text, "");
}

TEST(DecodeSourceFile, UnreadableFileGivesTheSystemsReason) {
    if (::geteuid() == 0) GTEST_SKIP() << "running as root: every file is readable";
    test::TempDir dir;
    const std::string path = dir.file("LOCKED.S");
    test::writeFile(path, "\x01");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    const SourceFileResult result = decodeSourceFile(path, false);
    EXPECT_EQ(result.status, SourceFileStatus::CannotOpen);
    // Looking at a file's attributes needs no read permission on it, so Inspect passes and Open is
    // the step that fails.
    EXPECT_EQ(result.error, systemError(EACCES, FileOperation::Open));
}

// A FIFO with no writer would block an ordinary open for ever.
TEST(DecodeSourceFile, FifoIsRefusedWithoutBlocking) {
    test::TempDir dir;
    const std::string path = dir.file("PIPE");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // If the FIFO were opened in the ordinary way, this call would hang the test rather than fail
    // it.
    const SourceFileResult result = decodeSourceFile(path, false);
    EXPECT_EQ(result.status, SourceFileStatus::CannotOpen);
    EXPECT_EQ(result.error, (FileError{FileErrorKind::NotRegularFile, 0, FileOperation::Inspect}));
}
#endif

}  // namespace
}  // namespace z80
