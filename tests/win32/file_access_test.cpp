// Windows-only behaviour of the file layer: sharing modes against another process, file
// attributes, names outside the ANSI code page, devices.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "files/decoded_text_file.h"
#include "files/file_replacement.h"
#include "files/source_file.h"
#include "files/step_faults.h"
#include "files/wide_text_win32.h"
#include "tests/support/folder_listing.h"
#include "tests/support/test_files.h"

namespace z80 {
namespace {

using test::SourceBuilder;

const std::string kSource = SourceBuilder().line(5, {0x80}).end().bytes();

// Another process (hold_file.exe, beside this test) that holds a file open until it is
// told to let go.
class HeldFile {
  public:
    HeldFile(const std::string& path, const char* access, const char* share) {
        wchar_t self[MAX_PATH];
        const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring helper(self, length);
        helper.erase(helper.find_last_of(L'\\') + 1);
        helper += L"hold_file.exe";
        std::wstring command = L"\"" + helper + L"\" \"" + win32::toWide(path) + L"\" " +
                               win32::toWide(access) + L" " + win32::toWide(share);

        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE childIn = nullptr, childOut = nullptr;
        CreatePipe(&childIn, &input_, &inherit, 0);
        CreatePipe(&output_, &childOut, &inherit, 0);
        SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childIn;
        startup.hStdOutput = childOut;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION process{};
        const BOOL started = CreateProcessW(helper.c_str(), command.data(), nullptr, nullptr, TRUE,
                                            0, nullptr, nullptr, &startup, &process);
        CloseHandle(childIn);
        CloseHandle(childOut);
        if (!started) return;
        CloseHandle(process.hThread);
        process_ = process.hProcess;
        char said[8] = {};
        DWORD got = 0;
        held_ =
            ReadFile(output_, said, 4, &got, nullptr) && got == 4 && std::string(said, 4) == "held";
    }
    ~HeldFile() {
        letGo();
        CloseHandle(output_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool held() const { return held_; }

    // Tells the helper to close the file, and waits until it has exited.
    void letGo() {
        if (input_ != nullptr) CloseHandle(input_);  // end of input
        input_ = nullptr;
        if (process_ != nullptr) {
            WaitForSingleObject(process_, 10000);
            CloseHandle(process_);
        }
        process_ = nullptr;
    }

  private:
    HANDLE input_ = nullptr;
    HANDLE output_ = nullptr;
    HANDLE process_ = nullptr;
    bool held_ = false;
};

std::size_t entriesIn(const test::TempDir& dir) {
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    return entries;
}

struct SharingCase {
    const char* name;
    const char* access;
    const char* share;
    bool decodes;  // the source stays readable to us
    bool saves;    // FILE.txt, held the same way, can still be replaced
};

// FILE.txt is replaced by renaming a new file over it, which the system refuses while
// another program holds it open, however it shares it: the save then fails once the hold
// has outlasted a short wait, and FILE.txt stays whole.

// The program lets others read but never write a file it has open, so it cannot open
// one that another program is writing to or holds without sharing at all.
const SharingCase kSharingCases[] = {
    {"writer sharing read and write", "write", "read+write", false, false},
    {"reader sharing nothing", "read", "none", false, false},
    {"reader sharing read", "read", "read", true, false},
    {"reader sharing read and write", "read", "read+write", true, false},
    {"reader sharing read, write and delete", "read", "read+write+delete", true, false},
};

TEST(Win32FileAccess, FileHeldByAnotherProcess) {
    for (const SharingCase& c : kSharingCases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string source = dir.file("HELD.S");
        test::writeFile(source, kSource);
        {
            HeldFile holder(source, c.access, c.share);
            ASSERT_TRUE(holder.held());
            const SourceFileResult decoded = decodeSourceFile(source, true);
            EXPECT_EQ(decoded.status,
                      c.decodes ? SourceFileStatus::Decoded : SourceFileStatus::CannotOpen);
            EXPECT_EQ(decoded.decoded.text, c.decodes ? "5 A\r\n" : "");
            EXPECT_EQ(decoded.error,
                      c.decodes ? FileError{}
                                : systemError(ERROR_SHARING_VIOLATION, FileOperation::Open));
        }
        const std::string output = source + ".txt";
        test::writeFile(output, "old");
        {
            HeldFile holder(output, c.access, c.share);
            ASSERT_TRUE(holder.held());
            const ExportResult saved = exportDecodedText(source, "5 A\r\n");
            EXPECT_EQ(saved.saved, c.saves) << testing::PrintToString(saved.error);
            if (!c.saves) {
                EXPECT_EQ(saved.error.kind, FileErrorKind::System);
                EXPECT_EQ(saved.error.operation, FileOperation::Rename);
            }
        }
        // Output unchanged on reject: a refused save leaves the old file whole.
        EXPECT_EQ(test::readFile(output), c.saves ? "5 A\r\n\r\n" : "old");
        EXPECT_EQ(test::readFile(source), kSource);
    }
}

// Another program that holds FILE.txt for a moment only (a second save of it renaming its
// own file there, a converter looking at it, a virus scanner) delays the save, which then
// replaces it: here the holder lets go once the rename has been refused.
TEST(Win32FileAccess, FileHeldForAMomentIsReplaced) {
    test::TempDir dir;
    const std::string source = dir.file("BRIEF.S");
    const std::string output = source + ".txt";
    test::writeFile(output, "old");
    HeldFile holder(output, "read", "read+write+delete");
    ASSERT_TRUE(holder.held());
    int triedAgain = 0;
    installStepHook([&](FileStep step, std::uint64_t, const std::string&) {
        if (step == FileStep::RenameAgain && ++triedAgain == 1) holder.letGo();
        return FileError{};
    });
    const ExportResult saved = exportDecodedText(source, "5 A\r\n");
    installStepHook({});
    EXPECT_EQ(triedAgain, 1);
    EXPECT_TRUE(saved.saved) << testing::PrintToString(saved.error);
    EXPECT_EQ(test::readFile(output), "5 A\r\n\r\n");
    EXPECT_EQ(entriesIn(dir), 1u);
}

// Decoding asks for read access alone, so the read-only attribute does not stop it.
// (That the same attribute stops the export cannot be shown here: Wine keeps it in the
// file's mode bits, which do not stop root.)
TEST(Win32FileAccess, ReadOnlyFileDecodes) {
    test::TempDir dir;
    const std::string source = dir.file("ROM.S");
    test::writeFile(source, kSource);
    const std::wstring wide = win32::toWide(source);
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
    const SourceFileResult decoded = decodeSourceFile(source, false);
    EXPECT_EQ(decoded.status, SourceFileStatus::Decoded) << testing::PrintToString(decoded.error);
    EXPECT_EQ(decoded.decoded.text, "A\r\n");
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A replaced FILE.txt keeps its attributes; a read-only one is refused and left as it is
// (checked by its attribute, since Wine keeps it in mode bits that do not stop root).
TEST(Win32FileAccess, OutputAttributesAreKeptOrRespected) {
    struct Case {
        const char* name;
        DWORD attributes;
        bool saves;
    };
    const Case cases[] = {
        {"hidden", FILE_ATTRIBUTE_HIDDEN, true},
        {"system", FILE_ATTRIBUTE_SYSTEM, true},
        {"hidden and system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, true},
        {"read-only", FILE_ATTRIBUTE_READONLY, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string source = dir.file("H.S");
        const std::wstring output = win32::toWide(source + ".txt");
        test::writeFile(source + ".txt", std::string(100, 'o'));
        ASSERT_TRUE(SetFileAttributesW(output.c_str(), c.attributes));

        const ExportResult saved = exportDecodedText(source, "x\r\n");
        EXPECT_EQ(saved.saved, c.saves) << testing::PrintToString(saved.error);
        const DWORD after = GetFileAttributesW(output.c_str());
        SetFileAttributesW(output.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(test::readFile(source + ".txt"), c.saves ? "x\r\n\r\n" : std::string(100, 'o'));
        EXPECT_EQ(after & c.attributes, c.attributes);
        // Nothing but FILE.txt in the folder: no new file left behind.
        EXPECT_EQ(entriesIn(dir), 1u);
    }
}

// FILE.txt's folder is held while FILE.txt is written: no one may move it away meanwhile
// (where a link to another folder could take its place), and the save ends in it.
TEST(Win32FileAccess, FolderCannotBeMovedDuringTheSave) {
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "saved" : "given up");
        test::TempDir dir;
        const std::wstring folder = win32::toWide(dir.file("d"));
        const std::wstring moved = win32::toWide(dir.file("d.old"));
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        test::writeFile(dir.file("d/GAME.S.txt"), "old");
        {
            FileError error;
            FileReplacement output = FileReplacement::begin(
                dir.file("d/GAME.S.txt"), FileReplacement::Durability::Synced, error);
            ASSERT_TRUE(output.isOpen()) << textOf(error);
            EXPECT_FALSE(MoveFileExW(folder.c_str(), moved.c_str(), 0));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
            ASSERT_TRUE(output.write("x\r\n\r\n", 5, error)) << textOf(error);
            if (commit) {
                EXPECT_TRUE(output.commit(error)) << textOf(error);
            }
        }
        EXPECT_EQ(test::listFolder(dir.file("d")),
                  (test::Listing{{"GAME.S.txt", commit ? "x\r\n\r\n" : "old"}}));
        // Let go once the save is over.
        EXPECT_TRUE(MoveFileExW(folder.c_str(), moved.c_str(), 0));
    }
}

TEST(Win32FileAccess, NamesOutsideTheAnsiCodePageDecodeAndSave) {
    const char* const names[] = {
        "Bj\xC3\xB6rn.S",  // Björn: in code page 1252, not in 1251
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.S",  // Привет: Cyrillic
        "\xE3\x82\xBD\xE3\x83\xBC\xE3\x82\xB9.S",              // ソース: Japanese
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        test::TempDir dir;
        const std::string source = dir.file(name);
        test::writeFile(source, kSource);
        const SourceFileResult decoded = decodeSourceFile(source, true);
        ASSERT_EQ(decoded.status, SourceFileStatus::Decoded)
            << testing::PrintToString(decoded.error);
        EXPECT_EQ(decoded.decoded.text, "5 A\r\n");
        const ExportResult saved = exportDecodedText(source, decoded.decoded.text);
        EXPECT_TRUE(saved.saved) << testing::PrintToString(saved.error);
        // Looked up by its wide name, so a mangled name cannot pass for the right one.
        const std::wstring output = win32::toWide(source + ".txt");
        EXPECT_NE(GetFileAttributesW(output.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(test::readFile(source + ".txt"), "5 A\r\n\r\n");
    }
}

TEST(Win32FileAccess, DevicesAndBadNamesAreRefused) {
    struct Case {
        const char* name;
        std::string path;
        FileError error;  // None: any, as long as it is refused
    };
    const Case cases[] = {
        {"the null device", "NUL", {FileErrorKind::NotRegularFile, 0, FileOperation::Open}},
        // Refused as no disk file where there is a console; without one (Wine run from a
        // test), its handle cannot be had at all.
        {"the console", "CONIN$", {}},
        {"text that is not UTF-8", "BJ\xF6RN.S",
         systemError(ERROR_NO_UNICODE_TRANSLATION, FileOperation::Inspect)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SourceFileResult decoded = decodeSourceFile(c.path, false);
        EXPECT_EQ(decoded.status, SourceFileStatus::CannotOpen);
        if (c.error.kind == FileErrorKind::None) {
            EXPECT_NE(decoded.error.kind, FileErrorKind::None);
        } else {
            EXPECT_EQ(decoded.error, c.error);
        }
    }
}

// A program killed outright in the middle of a save (Task Manager, a logout: no handler
// runs) leaves no temporary file: until its commit, the new file is one the system deletes
// when it closes. The earlier FILE.txt stays whole, and none is made where none was.
TEST(Win32FileAccess, KilledDuringASaveLeavesNoTemporaryFile) {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring helper(self, length);
    helper.erase(helper.find_last_of(L'\\') + 1);
    helper += L"killed_save.exe";
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "an earlier FILE.txt" : "no FILE.txt yet");
        test::TempDir dir;
        test::writeFile(dir.file("GAME.S"), kSource);
        if (earlier) test::writeFile(dir.file("GAME.S.txt"), "earlier\r\n");
        std::wstring command = L"\"" + helper + L"\" \"" + win32::toWide(dir.file("GAME.S")) +
                               L"\" \"" + win32::toWide(dir.file("ready")) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(CreateProcessW(helper.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                                   nullptr, nullptr, &startup, &process));
        CloseHandle(process.hThread);
        bool ready = false;
        for (int i = 0; i < 1500 && !ready; ++i) {
            ready = test::fileExists(dir.file("ready"));
            if (!ready) Sleep(20);
        }
        const std::size_t inFlight = entriesIn(dir);
        TerminateProcess(process.hProcess, 9);
        EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
        CloseHandle(process.hProcess);
        ASSERT_TRUE(ready) << "the save never reached its sync";
        EXPECT_EQ(inFlight, earlier ? 4u : 3u) << "the new file was not there while it was written";
        test::Listing expected{{"GAME.S", kSource}, {"ready", ""}};
        if (earlier) expected["GAME.S.txt"] = "earlier\r\n";
        // Its handles are closed by the system once the process has ended; polled, for Wine,
        // whose server does it a moment later.
        bool left = true;
        for (int i = 0; i < 1500 && left; ++i) {
            left = test::listFolder(dir.file("")) != expected;
            if (left) Sleep(20);
        }
        EXPECT_TRUE(test::listFolder(dir.file("")) == expected) << "a temporary file was left";
    }
}

}  // namespace
}  // namespace z80
