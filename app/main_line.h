#pragma once

#include <string>

#include "app/event_queue.h"

// The program's main line, the same for every toolkit: start-up, the event loop, the
// handling of a drop, shutdown. The window's thread never waits here: a drop's decode runs
// on a thread of its own (decode_job.h), and drops and a close request wait their turn in
// the main line's own queue, in the order they were made.

namespace z80 {

// Runs the whole program and gives its exit code.
int runProgram(const char* programPath);

// Takes events until a close request takes effect.
void runEventLoop();

// One turn of the loop: handles the event awaitEvent gave. False once a close request has
// taken effect: every drop made before it has been shown (and saved) or given up.
bool handleEvent(EventKind kind);

// The next event: a queued one at once, otherwise the next window-system message, which
// the window handles and which is of no interest to the loop.
EventKind awaitEvent();

// The dropped-file list of the event awaitEvent last returned; empty for other events.
std::string droppedFileList();

// Takes a drop: its first path, with the boxes as they are now, goes into the queue
// behind the drops before it. The first in the queue starts (decode_job.h) once the decode
// before it has ended or been given up; a decode is given up only when something waits
// behind it and it has not moved (read or written a byte) for half a second.
void handleFilesDropped();

// Shows the text of the decode in flight once it is done (a DecodeDone event), or once the
// view is full while the rest is saved; and starts the next drop once it is done. A path
// that could not be opened leaves the view as it was.
void showDecodedText();

// True while a drop waits in the queue or is being decoded.
bool dropsPending();

}  // namespace z80
