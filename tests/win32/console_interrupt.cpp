// Presses Ctrl+C in the console of a program while it saves a file, as a user would.
//   console_interrupt FOLDER READY_FILE COMMAND_LINE
// Runs COMMAND_LINE on a console of its own, waits until a temporary file of the save
// (.z80recode-*.tmp) is in FOLDER and READY_FILE exists (the test's file system makes it
// once the program's read is held), sends Ctrl+C to the console, and waits until that
// file can no longer be opened and the program has ended: then prints "interrupted" and
// the program's exit code. Otherwise it says which of the ways to fail it saw.
//
// Windows takes a removed file's name away at once; Wine only once its last handle is
// closed, so there the name goes when the program has ended.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The path of a temporary file of the save in folder, or "".
std::wstring temporaryFileIn(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"\\.z80recode-*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return {};
    FindClose(search);
    return folder + L"\\" + found.cFileName;
}

bool canOpen(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

bool exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Polls for up to 30 s.
template <typename Done>
bool waitUntil(Done done) {
    for (int i = 0; i < 1500; ++i) {
        if (done()) return true;
        Sleep(20);
    }
    return false;
}

int fail(int code, const char* what) {
    std::printf("failed: %s\n", what);
    std::fflush(stdout);
    return code;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 2;
    const std::wstring folder = argv[1];
    const std::wstring ready = argv[2];
    std::wstring command = argv[3];
    // Ctrl+C reaches the processes of a console: a new one for the program, without a
    // window (a console window would start Wine's desktop on whatever display there is,
    // for every program after), which this process then shares.
    FreeConsole();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process))
        return fail(4, "the program could not be started");
    bool attached = false;
    for (int i = 0; i < 500 && !(attached = AttachConsole(process.dwProcessId)); ++i) Sleep(10);
    if (!attached) return fail(3, "the program's console could not be joined");
    std::wstring temporary;
    if (!waitUntil([&] { return !(temporary = temporaryFileIn(folder)).empty(); }))
        return fail(5, "no temporary file appeared");
    // Ctrl+C while the save is held in flight, not at some moment of the program's
    // choosing: a faster machine must not turn this into another test.
    if (!waitUntil([&] { return exists(ready); }))
        return fail(5, "the program's read was never held");
    SetConsoleCtrlHandler(nullptr, TRUE);  // this process is not to end
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) return fail(6, "Ctrl+C could not be sent");
    const bool ended = WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0;
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    const bool removed = waitUntil([&] { return !canOpen(temporary); });
    if (!ended && !removed)
        return fail(7,
                    "30 s after Ctrl+C the program still runs and its temporary file is there: "
                    "the handler was not called, or it or the held read never ended");
    if (!ended) return fail(8, "the temporary file went, but the program did not end");
    if (!removed) {
        std::printf("exit 0x%lx\n", code);
        return fail(9,
                    "the program ended and left its temporary file: the handler was not called "
                    "or its removal was refused");
    }
    std::puts("interrupted");
    std::printf("exit 0x%lx\n", code);
    std::fflush(stdout);
    return 0;
}
