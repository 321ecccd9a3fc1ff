#pragma once

#include "files/file_access.h"

namespace z80 {

// Closes a file on a thread of its own, for a caller that should not wait for what the
// system does when the last handle of a removed file goes: it frees the file's storage,
// which for the 2.3 GB text a replaced FILE.txt may hold took 0.4 s (ext4 discarding what
// it frees). At most a few files wait at once; past that, or where no thread can be had,
// the file is closed at once, on the caller's thread. Whatever still waits when the
// process ends is closed by the system then.
void closeLater(File file);

// Waits until every file handed to closeLater so far is closed.
void waitForLaterCloses();

}  // namespace z80
