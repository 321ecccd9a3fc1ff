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

// Takes the table for good: no new file can be entered before the process ends.
void removeInFlight() {
    AcquireSRWLockExclusive(&tableLock);
    for (int i = 0; i < kSlots; ++i) {
        if (inFlight[i]) DeleteFileW(paths[i].c_str());
    }
}

BOOL WINAPI removeInFlightOnInterrupt(DWORD) {
    removeInFlight();
    // Not handled: the system's own handler ends the process as the event would have.
    return FALSE;
}

// The first free slot, given path; -1 when the table is full. The table's lock is held.
int enter(std::wstring path) {
    for (int i = 0; i < kSlots; ++i) {
        if (inFlight[i]) continue;
        paths[i] = std::move(path);
        inFlight[i] = true;
        return i;
    }
    return -1;
}

}  // namespace

TemporaryFileName TemporaryFileName::registerForCleanup(const Folder& folder,
                                                        const std::string& name) {
    TemporaryFileName entry;
    std::wstring path = win32::toWide(folder.path_ + name);
    if (path.empty()) return entry;
    AcquireSRWLockExclusive(&tableLock);
    entry.slot_ = enter(std::move(path));
    ReleaseSRWLockExclusive(&tableLock);
    return entry;
}

TemporaryFileName TemporaryFileName::registerAndMake(const Folder& folder, const std::string& name,
                                                     const std::function<bool()>& make,
                                                     bool& made) {
    // The file is made with the table held, so the handler, which takes the table for
    // good, comes either before (nothing is made) or after (the file is in the table).
    TemporaryFileName entry;
    std::wstring path = win32::toWide(folder.path_ + name);
    AcquireSRWLockExclusive(&tableLock);
    if (!path.empty()) entry.slot_ = enter(std::move(path));
    made = make();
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
    SetConsoleCtrlHandler(removeInFlightOnInterrupt, TRUE);
}

void endProcessRemovingTemporaryFiles(int exitCode) {
    removeInFlight();
    // A file still open in a stuck thread was opened to be deleted while open: it goes
    // when the process's handles close. ExitProcess would first wait for that thread's
    // way out of the system; TerminateProcess does not.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitCode));
    ExitProcess(static_cast<UINT>(exitCode));  // (not reached)
}

}  // namespace z80
