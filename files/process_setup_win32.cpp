#include <windows.h>

#include <limits>

#include "files/process_setup.h"

namespace z80 {

bool prepareProcessForFiles() {
    return true;
}

// Windows has no per-process limit on open handles worth counting (about 16 million).
std::size_t filesStillOpenable() {
    return std::numeric_limits<std::size_t>::max() / 2;
}

namespace {

bool isConsole(DWORD which) {
    DWORD mode = 0;
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
}

}  // namespace

bool standardInputIsTerminal() {
    return isConsole(STD_INPUT_HANDLE);
}

bool standardOutputIsTerminal() {
    return isConsole(STD_OUTPUT_HANDLE);
}

bool standardErrorIsTerminal() {
    return isConsole(STD_ERROR_HANDLE);
}

}  // namespace z80
