// Saving FILE.txt against what a folder from someone else's archive may hold: links,
// FIFOs, folders, read-only files, a full disk. Every case checks the bytes of every file
// afterwards, and that nothing but the expected names is left in the folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "files/decoded_text_file.h"
#include "files/deferred_close.h"
#include "files/file_replacement.h"
#include "tests/support/folder_listing.h"
#include "tests/support/test_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace z80 {
namespace {

const std::string kText = "A\tLD \r\n";
const std::string kSaved = kText + "\r\n";

using test::Listing;

Listing listFolder(const test::TempDir& dir) {
    return test::listFolder(dir.file(""));
}

// The code each system gives for the name taken meanwhile, and the steps that may meet it.
struct MadeMeanwhileRow {
    int code;
    std::vector<FileOperation> steps;
};

#ifdef _WIN32
// The new file has a name of its own from the start; the rename that would replace nothing
// finds the other program's file.
const MadeMeanwhileRow kMadeMeanwhile = {ERROR_ALREADY_EXISTS, {FileOperation::Rename}};
#else
// Named by a link where the new file has no name yet, else by a rename that replaces
// nothing: either way the step that the other program's file refused.
const MadeMeanwhileRow kMadeMeanwhile = {EEXIST, {FileOperation::Link, FileOperation::Rename}};
#endif

// While it is written, a new FILE.txt is nowhere to be seen (where the system can make
// unnamed files) or under a name of its own; and FILE.txt made by someone else meanwhile
// is theirs: it is not replaced.
TEST(SafeSaving, FileTxtMadeMeanwhileIsNotReplaced) {
    test::TempDir dir;
    const std::string target = dir.file("NEW.S.txt");
    FileError error;
    FileReplacement output =
        FileReplacement::begin(target, FileReplacement::Durability::Ordinary, error);
    ASSERT_TRUE(output.isOpen()) << textOf(error);
    ASSERT_TRUE(output.write(kSaved.data(), kSaved.size(), error)) << textOf(error);
    const Listing whileWritten = listFolder(dir);
#ifdef O_TMPFILE
    // An unnamed file is only linked into place through /proc, which a chroot may lack:
    // without it the new file has a name of its own.
    if (::access("/proc/self/fd", F_OK) == 0) {
        EXPECT_EQ(whileWritten, Listing{});
    }
#endif
    EXPECT_EQ(whileWritten.count("NEW.S.txt"), 0u);
    test::writeFile(target, "theirs");
    EXPECT_FALSE(output.commit(error));
    EXPECT_EQ(error.kind, FileErrorKind::MadeMeanwhile);
    EXPECT_EQ(error.code, kMadeMeanwhile.code);
    EXPECT_NE(std::find(kMadeMeanwhile.steps.begin(), kMadeMeanwhile.steps.end(), error.operation),
              kMadeMeanwhile.steps.end())
        << testing::PrintToString(error);
    EXPECT_EQ(listFolder(dir), (Listing{{"NEW.S.txt", "theirs"}}));
}

// A text of several write-back stretches, written in pieces that straddle them, replaces
// a larger file and a smaller one whole, synced or not: written out as it goes or not,
// every byte lands once, in order, and nothing else is left.
TEST(SafeSaving, LongTextReplacesAFileWhole) {
    std::string text;
    for (std::size_t i = 0; text.size() < 3 * File::kWriteBackStretch + 1000; ++i)
        text += "LINE " + std::to_string(i) + "\r\n";
    struct Row {
        FileReplacement::Durability durability;
        std::size_t previousSize;
    };
    for (const Row& row : {Row{FileReplacement::Durability::Ordinary, 2 * text.size()},
                           Row{FileReplacement::Durability::Ordinary, 10},
                           Row{FileReplacement::Durability::Synced, text.size() / 2}}) {
        test::TempDir dir;
        const std::string target = dir.file("LONG.S.txt");
        test::writeFile(target, std::string(row.previousSize, 'x'));
        FileError error;
        FileReplacement output = FileReplacement::begin(target, row.durability, error);
        ASSERT_TRUE(output.isOpen()) << textOf(error);
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t piece = std::min<std::size_t>(text.size() - at, 300'007);
            ASSERT_TRUE(output.write(text.data() + at, piece, error)) << textOf(error);
            at += piece;
        }
        ASSERT_TRUE(output.commit(error)) << textOf(error);
        EXPECT_EQ(listFolder(dir), (Listing{{"LONG.S.txt", text}}))
            << "previous size " << row.previousSize;
    }
}

#ifndef _WIN32

const std::string kSource = test::SourceBuilder().line(1, {0x80, 0x0A, 0xB3}).end().bytes();

struct SaveCase {
    const char* name;
    std::function<void(const test::TempDir&)> setUp;  // GAME.S exists already
    bool saved;
    FileError error;  // when not saved
    Listing after;
};

TEST(SafeSaving, NothingButFileTxtEverChanges) {
    const std::string other = "precious\n";
    const FileError notRegularFile{FileErrorKind::NotRegularFile, 0, FileOperation::Inspect};
    const SaveCase cases[] = {
        {"no FILE.txt yet",
         [](const test::TempDir&) {},
         true,
         {},
         {{"GAME.S", kSource}, {"GAME.S.txt", kSaved}}},
        {"an older FILE.txt",
         [](const test::TempDir& d) { test::writeFile(d.file("GAME.S.txt"), "old"); },
         true,
         {},
         {{"GAME.S", kSource}, {"GAME.S.txt", kSaved}}},
        {"link to another file: replaced, its target untouched",
         [&](const test::TempDir& d) {
             test::writeFile(d.file("OTHER"), other);
             EXPECT_EQ(::symlink("OTHER", d.file("GAME.S.txt").c_str()), 0);
         },
         true,
         {},
         {{"GAME.S", kSource}, {"GAME.S.txt", kSaved}, {"OTHER", other}}},
        {"link to a missing path: not created",
         [](const test::TempDir& d) {
             EXPECT_EQ(::symlink("MISSING", d.file("GAME.S.txt").c_str()), 0);
         },
         true,
         {},
         {{"GAME.S", kSource}, {"GAME.S.txt", kSaved}}},
        {"link to the source",
         [](const test::TempDir& d) {
             EXPECT_EQ(::symlink("GAME.S", d.file("GAME.S.txt").c_str()), 0);
         },
         true,
         {},
         {{"GAME.S", kSource}, {"GAME.S.txt", kSaved}}},
        {"hard link to the source",
         [](const test::TempDir& d) {
             EXPECT_EQ(::link(d.file("GAME.S").c_str(), d.file("GAME.S.txt").c_str()), 0);
         },
         true,
         {},
         {{"GAME.S", kSource}, {"GAME.S.txt", kSaved}}},
        {"link to a device that fails every write",
         [](const test::TempDir& d) {
             EXPECT_EQ(::symlink("/dev/full", d.file("GAME.S.txt").c_str()), 0);
         },
         true,
         {},
         {{"GAME.S", kSource}, {"GAME.S.txt", kSaved}}},
        {"a FIFO: left alone, no waiting for a reader",
         [](const test::TempDir& d) { EXPECT_EQ(::mkfifo(d.file("GAME.S.txt").c_str(), 0600), 0); },
         false,
         notRegularFile,
         {{"GAME.S", kSource}, {"GAME.S.txt", "<fifo>"}}},
        {"a folder: left alone",
         [](const test::TempDir& d) {
             std::filesystem::create_directory(d.file("GAME.S.txt"));
             test::writeFile(d.file("GAME.S.txt/KEEP"), "kept");
         },
         false,
         notRegularFile,
         {{"GAME.S", kSource}, {"GAME.S.txt", "<folder>"}}},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::writeFile(dir.file("GAME.S"), kSource);
        c.setUp(dir);
        const ExportResult result = exportDecodedText(dir.file("GAME.S"), kText);
        EXPECT_EQ(result.saved, c.saved) << testing::PrintToString(result.error);
        if (!c.saved) {
            EXPECT_EQ(result.error, c.error);
        }
        EXPECT_EQ(listFolder(dir), c.after);
    }
}

TEST(SafeSaving, ReplacedFileKeepsItsModeNewFileGetsTheDefaults) {
    test::TempDir dir;
    const std::string old = dir.file("OLD.S.txt");
    test::writeFile(old, "old");
    ASSERT_EQ(::chmod(old.c_str(), 0640), 0);
    ASSERT_TRUE(exportDecodedText(dir.file("OLD.S"), kText).saved);

    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_TRUE(exportDecodedText(dir.file("NEW.S"), kText).saved);

    struct stat oldInfo {};
    struct stat newInfo {};
    ASSERT_EQ(::stat(old.c_str(), &oldInfo), 0);
    ASSERT_EQ(::stat(dir.file("NEW.S.txt").c_str(), &newInfo), 0);
    EXPECT_EQ(oldInfo.st_mode & 07777, 0640u);
    EXPECT_EQ(newInfo.st_mode & 07777, 0666u & ~mask);
    EXPECT_EQ(test::readFile(old), kSaved);
}

TEST(SafeSaving, ReadOnlyFileTxtIsRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "running as root: mode bits do not stop root";
    test::TempDir dir;
    test::writeFile(dir.file("ROM.S.txt"), "old");
    ASSERT_EQ(::chmod(dir.file("ROM.S.txt").c_str(), 0444), 0);
    const ExportResult result = exportDecodedText(dir.file("ROM.S"), kText);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.error, (FileError{FileErrorKind::ReadOnlyFile, 0, FileOperation::Inspect}));
    EXPECT_EQ(listFolder(dir), (Listing{{"ROM.S.txt", "old"}}));
}

TEST(SafeSaving, FolderThatCannotBeWrittenLeavesFileTxtAsItWas) {
    if (::geteuid() == 0) GTEST_SKIP() << "running as root: mode bits do not stop root";
    test::TempDir dir;
    test::writeFile(dir.file("GAME.S.txt"), "old");
    ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
    const ExportResult result = exportDecodedText(dir.file("GAME.S"), kText);
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.error, systemError(EACCES, FileOperation::Create));
    EXPECT_EQ(listFolder(dir), (Listing{{"GAME.S.txt", "old"}}));
}

// A small file system of its own, filled up by the save: the earlier FILE.txt must
// survive whole, and the half-written new file must go.
TEST(SafeSaving, FullDiskKeepsTheEarlierFileTxt) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    test::TempDir dir;
    if (::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    test::writeFile(dir.file("BIG.S.txt"), "old, good\r\n\r\n");
    const std::string text(200 * 1024, 'x');
    const ExportResult result = exportDecodedText(dir.file("BIG.S"), text);
    const Listing after = listFolder(dir);
    ::umount(dir.path().c_str());
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.error, systemError(ENOSPC, FileOperation::Write));
    EXPECT_EQ(after, (Listing{{"BIG.S.txt", "old, good\r\n\r\n"}}));
}

// The files replaced are closed once the renames are done, on a thread of their own: more
// replacements at once than may wait to be closed leave no handle open, and each FILE.txt
// holds its newest text.
TEST(SafeSaving, ReplacedFilesAreAllClosed) {
    const auto openHandles = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    if (!std::filesystem::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc here";
    test::TempDir dir;
    Listing expected;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "F" + std::to_string(i % 5) + ".S.txt";
        test::writeFile(dir.file(name), "old");
    }
    waitForLaterCloses();
    const auto before = openHandles();
    for (int i = 0; i < 40; ++i) {
        const std::string name = "F" + std::to_string(i % 5) + ".S.txt";
        const std::string text = "text " + std::to_string(i);
        FileError error;
        FileReplacement output =
            FileReplacement::begin(dir.file(name), FileReplacement::Durability::Ordinary, error);
        ASSERT_TRUE(output.write(text.data(), text.size(), error)) << textOf(error);
        ASSERT_TRUE(output.commit(error)) << textOf(error);
        expected[name] = text;
    }
    waitForLaterCloses();
    EXPECT_EQ(openHandles(), before);
    EXPECT_EQ(listFolder(dir), expected);
}

#endif

}  // namespace
}  // namespace z80
