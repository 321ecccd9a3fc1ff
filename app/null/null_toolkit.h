#pragma once

#include <functional>
#include <string>
#include <vector>

// The toolkit seam without a window system: a window that is only its state, messages that
// a test posts, and a drop handler that takes a list of paths. The main line runs on it
// unchanged, so its behaviour is tested in milliseconds, anywhere. What follows drives it
// as a user and the window system would; the seam itself is app/toolkit.h.

namespace z80::null {

// A message of the window system: waitForMessages takes the oldest one and runs it.
// Thread-safe, so that another thread can wake the loop with one.
void postMessage(std::function<void()> message);

// When a wait finds no message, no user is left to make one: the wait queues a close
// request, as a window system that has gone away would, and counts it here.
int waitsThatFoundNoMessage();

// A click on a check box: ticks it or clears it. Nothing for a number that names none.
void clickBox(int controlNumber);

// Files dragged onto SourceView and released, the source allowing `allowedBySource`
// (drop::Action bits): answered as the real toolkits answer, and when the answer is copy
// a FilesDropped event is queued with the paths. Gives the answer.
unsigned dropFiles(const std::vector<std::string>& paths, unsigned allowedBySource);

// Text typed into SourceView at its start, as a user would.
void typeIntoSourceView(const std::string& text);

// The close box, the window menu's Close or Alt+F4.
void requestClose();

// What SourceView holds, its text as given, and whether MainWindow is open.
const std::string& sourceViewText();
bool mainWindowOpen();

// Every call the main line made into the seam, in order, as "name(argument)".
const std::vector<std::string>& seamCalls();

}  // namespace z80::null
