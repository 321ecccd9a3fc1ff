#include <windows.h>

#include <string>

#include "files/interrupt_cleanup.h"
#include "files/wide_text_win32.h"

// A console's interrupts reach the process on a thread of their own, not inside another
// thread's work as POSIX signals do: an ordinary lock guards the table. The handler never
// lets go of it, so no thread can register a new file between the removing and the end.

namespace z80 {
namespace {

constexpr int kSlots = 1024;

SRWLOCK tableLock = SRWLOCK_INIT;
std::wstring paths[kSlots];
bool inFlight[kSlots] = {};

BOOL WINAPI removeInFlight(DWORD) {
    AcquireSRWLockExclusive(&tableLock);
    for (int i = 0; i < kSlots; ++i) {
        if (inFlight[i]) DeleteFileW(paths[i].c_str());
    }
    // Not handled: the system's own handler ends the process as the event would have.
    return FALSE;
}

}  // namespace

TemporaryFileName TemporaryFileName::registerForCleanup(const Folder& folder,
                                                        const std::string& name) {
    TemporaryFileName entry;
    std::wstring path = win32::toWide(folder.path_ + name);
    if (path.empty()) return entry;
    AcquireSRWLockExclusive(&tableLock);
    for (int i = 0; i < kSlots; ++i) {
        if (inFlight[i]) continue;
        paths[i] = std::move(path);
        inFlight[i] = true;
        entry.slot_ = i;
        break;
    }
    ReleaseSRWLockExclusive(&tableLock);
    return entry;
}

void TemporaryFileName::unregister() {
    if (slot_ < 0) return;
    AcquireSRWLockExclusive(&tableLock);
    inFlight[slot_] = false;
    ReleaseSRWLockExclusive(&tableLock);
    slot_ = -1;
}

void installInterruptCleanup() {
    // Ctrl+C stays ignored in a process started to ignore it (a program started with
    // CREATE_NEW_PROCESS_GROUP); the handler is still called for Ctrl+Break and closing.
    SetConsoleCtrlHandler(removeInFlight, TRUE);
}

}  // namespace z80
