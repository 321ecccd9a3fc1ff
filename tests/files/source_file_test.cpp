#include "files/source_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_files.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace z80 {
namespace {

using test::SourceBuilder;

TEST(DecodeSourceFile, DecodesAFileWithoutChangingIt) {
    test::TempDir dir;
    const std::string path = dir.file("GAME.S");
    const std::string source = SourceBuilder().line(10, {0x80, 0x0A, 0xB3}).end().bytes() + "junk";
    test::writeFile(path, source);
    const auto before = std::filesystem::last_write_time(path);
    const DecodeResult result = decodeSourceFile(path, true);
    EXPECT_EQ(result.status, DecodeStatus::Decoded);
    EXPECT_EQ(result.text, "10 A\tLD \r\n");
    EXPECT_EQ(test::readFile(path), source);
    EXPECT_EQ(std::filesystem::last_write_time(path), before);
}

TEST(DecodeSourceFile, MissingPathIsNotCreated) {
    test::TempDir dir;
    const std::string path = dir.file("GONE.S");
    const DecodeResult result = decodeSourceFile(path, false);
    EXPECT_EQ(result.status, DecodeStatus::CannotOpen);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_TRUE(result.text.empty());
    EXPECT_FALSE(test::fileExists(path));
}

TEST(DecodeSourceFile, FolderAndEmptyPathCannotBeOpened) {
    test::TempDir dir;
    for (const std::string& path : {dir.path().string(), std::string()}) {
        SCOPED_TRACE(path);
        const DecodeResult result = decodeSourceFile(path, false);
        EXPECT_EQ(result.status, DecodeStatus::CannotOpen);
        EXPECT_FALSE(result.reason.empty());
    }
}

#ifndef _WIN32
TEST(DecodeSourceFile, ReadOnlyFileDecodes) {
    test::TempDir dir;
    const std::string path = dir.file("ROM.S");
    test::writeFile(path, SourceBuilder().line(1, {0x80}).end().bytes());
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: mode bits do not stop root from writing, so "
                        "this shows nothing here (CI also runs it as an ordinary user)";
    const DecodeResult result = decodeSourceFile(path, false);
    EXPECT_EQ(result.status, DecodeStatus::Decoded);
    EXPECT_EQ(result.text, "A\r\n");
}

// Linux's /proc/self/mem is a regular file whose first read fails (nothing is mapped at
// address 0): decoding stops there and says why.
TEST(DecodeSourceFile, ReadErrorIsReported) {
    if (!test::fileExists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
    const DecodeResult result = decodeSourceFile("/proc/self/mem", true);
    EXPECT_EQ(result.status, DecodeStatus::ReadError);
    EXPECT_EQ(result.reason, "Input/output error");
    EXPECT_EQ(result.text, "");
}

TEST(DecodeSourceFile, UnreadableFileGivesTheSystemsReason) {
    if (::geteuid() == 0) GTEST_SKIP() << "running as root: every file is readable";
    test::TempDir dir;
    const std::string path = dir.file("LOCKED.S");
    test::writeFile(path, "\x01");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    const DecodeResult result = decodeSourceFile(path, false);
    EXPECT_EQ(result.status, DecodeStatus::CannotOpen);
    EXPECT_EQ(result.reason, "Permission denied");
}

// A FIFO with no writer would block an ordinary open for ever.
TEST(DecodeSourceFile, FifoIsRefusedWithoutBlocking) {
    test::TempDir dir;
    const std::string path = dir.file("PIPE");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const DecodeResult result = decodeSourceFile(path, false);
    EXPECT_EQ(result.status, DecodeStatus::CannotOpen);
    EXPECT_EQ(result.reason, "not a regular file");
}
#endif

}  // namespace
}  // namespace z80
