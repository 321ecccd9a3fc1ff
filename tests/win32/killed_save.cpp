// Saves FILE.txt of a source and stops for good in the save's sync, as a save to a share
// that stopped answering would, so that a test can kill the process in the middle of it.
//   killed_save SOURCE READY_FILE
// Makes READY_FILE once the save waits there: its new file written in full, not yet named.

#include <windows.h>

#include <string>

#include "files/decoded_text_file.h"
#include "files/step_faults.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string ready = argv[2];
    z80::installStepHook([&](z80::FileStep step, std::uint64_t, const std::string&) {
        if (step == z80::FileStep::Sync) {
            const HANDLE made = CreateFileA(ready.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
            CloseHandle(made);
            Sleep(INFINITE);
        }
        return z80::FileError{};
    });
    return z80::exportDecodedText(argv[1], std::string(100000, 'x')).saved ? 0 : 1;
}
