#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "files/file_error.h"

// A seam in the steps of reading a source and saving FILE.txt, where a test makes one step
// fail or wait (as SQLite's test VFS fails or stalls its N-th read, write or sync): the
// orderings a share that stops answering would give become deterministic unit tests, with
// no FUSE and no root. No program installs a hook; a step then costs one relaxed load.

namespace z80 {

enum class FileStep {
    Open,    // opening the source
    Read,    // each block read of the source
    Create,  // making the new file of a save
    Write,   // each piece written to it
    Sync,    // waiting until it is on the storage
    Close,   // closing it
    Link,    // giving it a name (an unnamed file's name, or FILE.txt's where none was)
    Rename,  // giving it FILE.txt's name in place of the old one
    // Trying that again, after a refusal while another program held FILE.txt (Windows)
    RenameAgain,
};

// Asked before each step, on the thread taking it, with the step, how many of that step
// have been taken since the hook was installed (1 for the first) and the path it concerns
// (the source; FILE.txt for the steps of a save). A fault (kind not None) fails the step
// with it, as if the system had; a hook that blocks makes the step wait. Called from any
// thread, so it must be safe to call from several at once.
using StepHook =
    std::function<FileError(FileStep step, std::uint64_t nth, const std::string& path)>;

// Installs hook for every step from now on, counting afresh; an empty one removes it. Returns
// once no call of the hook it replaces is running.
void installStepHook(StepHook hook);

// What the installed hook makes of this step: None (no hook, or nothing wanted) or the
// fault to fail it with.
FileError faultAtStep(FileStep step, const std::string& path);

// Whether the step may be taken; false with error set to the fault when the hook fails it.
inline bool stepAllowed(FileStep step, const std::string& path, FileError& error) {
    const FileError fault = faultAtStep(step, path);
    if (fault.kind == FileErrorKind::None) return true;
    error = fault;
    return false;
}

}  // namespace z80
