#pragma once

#include <chrono>
#include <string>

#include "app/drop_rules.h"
#include "app/event_queue.h"
#include "app/view_text.h"
#include "decode/decoded_text.h"

// What the main line needs from a windowing toolkit. Each toolkit folder (qt/, win32/)
// implements these plain functions once; the build links exactly one of them.
// Everything runs on the one thread that owns the window, but queueEventFromOtherThread.

namespace z80::toolkit {

// Starts the toolkit's services, the operating system's drag-and-drop service among them.
// False when there is no desktop to open a window on; the reason goes to standard error.
bool startToolkit(const char* programPath);

// Opens MainWindow with SourceView, LineNumbersBox and AutoSaveBox, and registers
// SourceView as a drop target for file lists (enableFileDrop). Checks no result.
void createMainWindow();

// 1 when the check box named by controlNumber is ticked, 0 when not or when the number
// names no check box.
int getBoxState(int controlNumber);

// Replaces the whole content of SourceView; the view then shows the first line, scrolled
// fully left, with the caret at the start. A long text is shown at once as far as a
// screen goes and the rest follows in steps from waitForMessages; a new text replaces a
// fill in progress.
void setSourceText(const DecodedText& text);
// The same, the view taking the text over instead of a copy of it.
void setSourceText(DecodedText&& text);

// Replaces SourceView's first line (not its line end) with `line`, an 8-bit text without
// line ends, leaving the rest, the caret and the scroll position as they are; for a line
// that says what became of a text shown before it was saved.
void replaceFirstSourceLine(const std::string& line);

// The most text SourceView takes in well; a longer text is cut there (view_text.h).
ViewLimits sourceViewLimits();

// A path, as the drop handler gives paths, in SourceView's own 8-bit text, for a line that
// names it: the same characters the user sees in the file's name. A character the view's
// text cannot hold becomes '?'.
std::string pathAsViewText(const std::string& path);

// The data formats a drop target can be registered for.
enum class DropFormat { FileList };

// Registers a control as a drop target for format with the allowed actions (drop::Action
// bits); a number that names no control does nothing.
void enableFileDrop(int controlNumber, DropFormat format, unsigned actions);

// Blocks, with no time limit, until the window system has at least one message, and lets
// the window and its controls handle what is there. The drop handler and the close
// request queue their events (event_queue.h) while this runs. While SourceView is still
// being filled with a long text, a bounded step of that fill runs here between messages
// instead, so that a close or a new drop is served at once.
void waitForMessages();

// Called from another thread (a decode's own): the window's thread queues an event of this
// kind (queueEvent) as it handles the window system's messages, and waitForMessages
// returns. Nothing is queued once the window is destroyed.
void queueEventFromOtherThread(EventKind kind);

// After `delay`, the window's thread queues an event of this kind (queueEvent) as it
// handles the window system's messages, and waitForMessages returns: a timer, which never
// holds the window meanwhile. Each call fires once, and nothing is queued once the window
// is destroyed. One may be pending per kind: a second call before the first fires may
// replace it.
void queueEventAfter(EventKind kind, std::chrono::milliseconds delay);

// The dropped-file list (paths joined by line feeds) held by the data that the drop
// handler queued with a FilesDropped event.
std::string readDroppedFileList(const std::string& dropData);

// Shutdown, in this order.
void stopDragDropService();
void destroyMainWindow();
void stopToolkit();

}  // namespace z80::toolkit
