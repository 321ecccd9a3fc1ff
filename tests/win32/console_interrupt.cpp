// Presses Ctrl+C in the console of a program while it saves a file, as a user would.
//   console_interrupt FOLDER COMMAND_LINE
// Runs COMMAND_LINE on a console of its own, waits until a temporary file of the save
// (.z80recode-*.tmp) is in FOLDER, sends Ctrl+C to the console, and waits until that
// file can no longer be opened (the program has removed it, or marked it for removal):
// then prints "interrupted". Prints the program's exit code once it has ended.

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

bool waitUntil(bool (*done)(const std::wstring&), const std::wstring& argument, bool wanted) {
    for (int i = 0; i < 1500; ++i) {
        if (done(argument) == wanted) return true;
        Sleep(20);
    }
    return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    const std::wstring folder = argv[1];
    std::wstring command = argv[2];
    // Ctrl+C reaches the processes of a console: a new one for the program, without a
    // window (a console window would start Wine's desktop on whatever display there is,
    // for every program after), which this process then shares.
    FreeConsole();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process))
        return 4;
    bool attached = false;
    for (int i = 0; i < 500 && !(attached = AttachConsole(process.dwProcessId)); ++i) Sleep(10);
    if (!attached) return 3;
    std::wstring temporary;
    for (int i = 0; i < 1500 && (temporary = temporaryFileIn(folder)).empty(); ++i) Sleep(20);
    if (temporary.empty()) return 5;
    SetConsoleCtrlHandler(nullptr, TRUE);  // this process is not to end
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) return 6;
    if (!waitUntil(canOpen, temporary, false)) return 7;
    std::puts("interrupted");
    std::fflush(stdout);
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    std::printf("exit 0x%lx\n", code);
    return 0;
}
