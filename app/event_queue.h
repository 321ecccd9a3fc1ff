#pragma once

#include <string>

// The program's own event queue, between the toolkit's handlers and the main line.
// Used by the window's thread alone.

namespace z80 {

// DecodeDone: the decode a drop started on its own thread is done (decode_job.h).
enum class EventKind { Other, FilesDropped, CloseRequested, DecodeDone };

// Appends an event. For FilesDropped, dropData is the handler's private copy of what
// was dropped, in the toolkit's own form (see toolkit::readDroppedFileList).
void queueEvent(EventKind kind, std::string dropData = {});

// Returns the oldest queued event, or nothing of interest when none is queued, after
// releasing the data of the event that the previous call returned.
EventKind takeQueuedEvent();
bool hasQueuedEvent();

// The data of the event that takeQueuedEvent last returned.
const std::string& currentDropData();

// Forgets every queued event and the current one.
void clearEventQueue();

}  // namespace z80
