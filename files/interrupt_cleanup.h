#pragma once

#include <functional>
#include <string>

#include "files/folder.h"

// Every temporary file in flight, known by its folder and name, so that a process that is
// interrupted removes them before it ends (the mechanism git's tempfile.c has). One
// implementation per platform (interrupt_cleanup_posix.cpp, _win32.cpp).

namespace z80 {

// One temporary file's entry in the table the interrupt cleanup removes files by: registered
// before the file gets its name, so that an interrupt at any moment after finds it, and
// unregistered once the name is gone (renamed or removed). The folder must stay open while
// the entry is there. A full table makes no entry: the file is then only removed on the
// usual ways out.
class TemporaryFileName {
  public:
    TemporaryFileName() = default;
    TemporaryFileName(TemporaryFileName&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
    TemporaryFileName& operator=(TemporaryFileName&& other) noexcept {
        if (this != &other) {
            unregister();
            slot_ = other.slot_;
            other.slot_ = -1;
        }
        return *this;
    }
    TemporaryFileName(const TemporaryFileName&) = delete;
    TemporaryFileName& operator=(const TemporaryFileName&) = delete;
    ~TemporaryFileName() { unregister(); }

    static TemporaryFileName registerForCleanup(const Folder& folder, const std::string& name);

    // Registers name and runs make, which gives a file that name, as one step that an
    // interrupt comes before or after but never inside: one that comes meanwhile on
    // another thread waits for the step to end and removes that file too, and once an
    // interrupt is being handled make is not run at all. made tells whether make ran and
    // succeeded.
    static TemporaryFileName registerAndMake(const Folder& folder, const std::string& name,
                                             const std::function<bool()>& make, bool& made);

    // The file has its name no longer: an interrupt now must not remove anything.
    void unregister();

  private:
    int slot_ = -1;
};

// Makes an interrupt (POSIX: SIGINT, SIGTERM, SIGHUP; Windows: Ctrl+C, Ctrl+Break, the
// console closed) remove every temporary file in flight and then end the process as that
// interrupt would have ended it. An interrupt the process was started to ignore stays
// ignored.
void installInterruptCleanup();

// Removes every temporary file in flight and ends the process at once with exitCode,
// without waiting for its other threads: for a program whose worker is stuck in a read
// that may never return, and so can be neither joined nor trusted to clean up after itself.
[[noreturn]] void endProcessRemovingTemporaryFiles(int exitCode);

}  // namespace z80
