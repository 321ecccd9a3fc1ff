// Holds a file open, as another program would, until its standard input is closed.
//   hold_file PATH ACCESS SHARE     ACCESS: read | write; SHARE: none | read | read+write
//                                                   | read+write+delete
// Prints "held" once the file is open; exits 1 if it cannot be opened.

#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 2;
    const DWORD access = std::wcscmp(argv[2], L"write") == 0 ? GENERIC_WRITE : GENERIC_READ;
    DWORD share = 0;
    if (std::wcscmp(argv[3], L"read") == 0) share = FILE_SHARE_READ;
    if (std::wcscmp(argv[3], L"read+write") == 0) share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    if (std::wcscmp(argv[3], L"read+write+delete") == 0)
        share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE file =
        CreateFileW(argv[1], access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    std::puts("held");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    CloseHandle(file);
    return 0;
}
