#pragma once

#include <string>

// The program's own event queue, between the toolkit's handlers and the main line.
// Used by the window's thread alone.

namespace z80 {

// DecodeDone: the decode a drop started on its own thread is done (decode_job.h).
// ProgressCheck: the time has come to see whether that decode still moves
// (toolkit::queueEventAfter).
enum class EventKind { Other, FilesDropped, CloseRequested, DecodeDone, ProgressCheck };

// Appends an event. For FilesDropped, dropData is the handler's private copy of what
// was dropped, in the toolkit's own form (see toolkit::readDroppedFileList).
void queueEvent(EventKind kind, std::string dropData = {});

// Takes the oldest queued event off the queue and makes it the current one; Other, with
// no data, when none is queued.
EventKind takeQueuedEvent();
bool hasQueuedEvent();

// Releases the data of the current event: none is current until the next take.
void releaseCurrentEvent();

// The data of the event that takeQueuedEvent last returned.
const std::string& currentDropData();

// Forgets every queued event and the current one.
void clearEventQueue();

}  // namespace z80
