#pragma once

#include <string>

#include "app/event_queue.h"

// The program's main line, the same for every toolkit: start-up, the event loop, the
// handling of a drop, shutdown.

namespace z80 {

// Runs the whole program and gives its exit code.
int runProgram(const char* programPath);

// Takes events until a close request comes.
void runEventLoop();

// The next event: a queued one at once, otherwise the next window-system message, which
// the window handles and which is of no interest to the loop.
EventKind awaitEvent();

// The dropped-file list of the event awaitEvent last returned; empty for other events.
std::string droppedFileList();

// Starts decoding the first dropped path on a thread of its own (decode_job.h), with the
// boxes as they are now: with AutoSave ticked the text is saved as it is decoded. A decode
// still in flight is shown (and saved) first if it ends within half a second, else given up.
void handleFilesDropped();

// Shows the text of the decode handleFilesDropped last started, once it is done (a
// DecodeDone event); a path that could not be opened leaves the view as it was.
void showDecodedText();

}  // namespace z80
