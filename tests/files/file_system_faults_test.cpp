// Both ways FILE.txt is saved, the window's (decodeSourceFile, then exportDecodedText) and
// the converter's (z80recode-cli, run as a program), against file systems that fail as
// real media do: a read that fails part way (a failing SD card), no permission bits to
// set (FUSE and FAT drivers), a read-only mount. Each case checks every entry of the
// folder afterwards, so nothing may be cut, lost or left behind.

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/decoded_text_file.h"
#include "files/source_file.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/folder_listing.h"
#include "tests/support/test_files.h"

namespace z80 {
namespace {

using test::Listing;

const std::string kEarlier = "good earlier text\r\n";

// 40,000 lines: some 240,000 bytes, so that a read can fail well inside it.
std::string largeSource() {
    test::SourceBuilder source;
    for (int line = 1; line <= 40000; ++line) source.line(line, {0x80, 0x0A, 0xB3});
    return source.end().bytes();
}

// The whole text as saved, decoded from a copy on an ordinary file system.
std::string savedTextOf(const std::string& source) {
    test::TempDir dir;
    test::writeFile(dir.file("COPY.S"), source);
    return decodeSourceFile(dir.file("COPY.S"), false).decoded.text + "\r\n";
}

// The names first, then each file's bytes: a whole-listing diff of texts this large
// would take gtest more memory than the machine has.
void expectListing(const Listing& got, const Listing& want) {
    std::vector<std::string> gotNames;
    std::vector<std::string> wantNames;
    for (const auto& [name, bytes] : got) gotNames.push_back(name);
    for (const auto& [name, bytes] : want) wantNames.push_back(name);
    ASSERT_EQ(gotNames, wantNames);
    for (const auto& [name, bytes] : want) {
        EXPECT_TRUE(got.at(name) == bytes)
            << name << ": " << got.at(name).size() << " bytes, not " << bytes.size();
    }
}

struct Saving {
    bool saved;
    FileError error;      // the window's, which it shows nowhere
    std::string message;  // the converter's standard error
};

Saving saveAsTheWindow(const std::string& folder) {
    const std::string source = folder + "/GAME.S";
    const ExportResult result = exportDecodedText(source, decodeSourceFile(source, false));
    return {result.saved, result.error, ""};
}

Saving saveAsTheConverter(const std::string& folder) {
    test::TempDir scratch;
    const std::string command = "cd '" + folder + "' && " Z80_EMULATOR "'" Z80_CLI "' GAME.S 2> '" +
                                scratch.file("err") + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, {}, test::readFile(scratch.file("err"))};
}

enum class Caller { Window, Converter };

Saving save(Caller caller, const std::string& folder) {
    return caller == Caller::Window ? saveAsTheWindow(folder) : saveAsTheConverter(folder);
}

// What each caller tells of a failed save: the window keeps the error, the converter puts
// it into words after the name of the file it blames.
void expectFailure(const Saving& saving, Caller caller, const FileError& error, const char* blamed,
                   const std::string& words) {
    if (caller == Caller::Window) {
        EXPECT_EQ(saving.error, error);
    } else {
        EXPECT_EQ(
            saving.message,
            words.empty() ? "" : "z80recode-cli: " + std::string(blamed) + ": " + words + "\n");
    }
}

struct FaultCase {
    const char* name;
    std::vector<std::string> options;  // of faulty_fs.py
    bool earlier;                      // GAME.S.txt exists (mode 0644) before the save
    bool saved;
    const char* blamed;  // when not saved: GAME.S or GAME.S.txt
    FileError error;
    std::string words;  // of the error, as the converter shows it
};

TEST(FileSystemFaults, BothCallersKeepEveryFileWhole) {
    const std::string source = largeSource();
    const std::string text = savedTextOf(source);
    ASSERT_GT(source.size(), 200000u);
    const FaultCase cases[] = {
        {"read fails part way: the earlier FILE.txt stays",
         {"--eio-after", "200000"},
         true,
         false,
         "GAME.S",
         systemError(EIO, FileOperation::Read),
         "Input/output error"},
        {"read fails part way: no FILE.txt is made",
         {"--eio-after", "200000"},
         false,
         false,
         "GAME.S",
         systemError(EIO, FileOperation::Read),
         "Input/output error"},
        {"no chmod at all (ENOSYS): replaced", {"--chmod-error", "ENOSYS"}, true, true, "", {}, ""},
        {"chmod refused, one mode for every file, as on FAT: replaced",
         {"--chmod-error", "EPERM", "--one-mode"},
         true,
         true,
         "",
         {},
         ""},
        {"chmod refused where files keep their bits: the earlier FILE.txt stays",
         {"--chmod-error", "EPERM"},
         true,
         false,
         "GAME.S.txt",
         systemError(EPERM, FileOperation::SetPermissions),
         "Operation not permitted"},
    };
    for (const FaultCase& c : cases) {
        for (const Caller caller : {Caller::Window, Caller::Converter}) {
            SCOPED_TRACE(std::string(c.name) +
                         (caller == Caller::Window ? ", the window" : ", the converter"));
            test::FaultyFileSystem fuse(c.options);
            if (!fuse.mounted()) GTEST_SKIP() << fuse.whyNot();
            // Laid out in the folder behind the file system, past its faults.
            test::writeFile(fuse.outside("back/GAME.S"), source);
            if (c.earlier) {
                test::writeFile(fuse.outside("back/GAME.S.txt"), kEarlier);
                ASSERT_EQ(::chmod(fuse.outside("back/GAME.S.txt").c_str(), 0644), 0);
            }
            const Saving saving = save(caller, fuse.file(""));
            EXPECT_EQ(saving.saved, c.saved);
            expectFailure(saving, caller, c.error, c.blamed, c.words);
            Listing after{{"GAME.S", source}};
            if (c.saved) after["GAME.S.txt"] = text;
            if (!c.saved && c.earlier) after["GAME.S.txt"] = kEarlier;
            expectListing(test::listFolder(fuse.outside("back")), after);  // the bytes as stored
        }
    }
}

// A read-only mount is reported as such, not blamed on FILE.txt.
TEST(FileSystemFaults, ReadOnlyMountIsNamed) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
    const std::string source = test::SourceBuilder().line(1, {0x80}).end().bytes();
    for (const bool earlier : {true, false}) {
        for (const Caller caller : {Caller::Window, Caller::Converter}) {
            SCOPED_TRACE(std::string(earlier ? "earlier FILE.txt" : "no FILE.txt") +
                         (caller == Caller::Window ? ", the window" : ", the converter"));
            test::TempDir dir;
            const std::string folder = dir.file("");
            if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0)
                GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
            test::writeFile(dir.file("GAME.S"), source);
            if (earlier) test::writeFile(dir.file("GAME.S.txt"), kEarlier);
            const bool readOnly =
                ::mount("tmpfs", folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=1m") == 0;
            const Saving saving = readOnly ? save(caller, folder) : Saving{};
            const Listing after = test::listFolder(folder);
            ::umount(folder.c_str());
            ASSERT_TRUE(readOnly) << std::strerror(errno);
            EXPECT_FALSE(saving.saved);
            expectFailure(saving, caller,
                          {FileErrorKind::ReadOnlyFileSystem, 0, FileOperation::Inspect},
                          "GAME.S.txt", "Read-only file system");
            Listing expected{{"GAME.S", source}};
            if (earlier) expected["GAME.S.txt"] = kEarlier;
            expectListing(after, expected);
        }
    }
}

}  // namespace
}  // namespace z80
