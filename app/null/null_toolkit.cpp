/*
 * Keeps one window's state, a log of seam calls and a list of posted messages in file-level
 * variables, which the driving functions and the toolkit functions share. Functions such as
 * clickBox and dropFiles change the state or queue an event directly, while a posted message runs
 * only when waitForMessages takes it. Until createMainWindow has run, clicks, typing, drops and
 * close requests have no effect. The lock guards the message list alone.
 */
#include "app/null/null_toolkit.h"

#include <deque>
#include <mutex>
#include <utility>

#include "app/drop_rules.h"
#include "app/event_queue.h"
#include "app/toolkit.h"
#include "app/window_layout.h"

namespace z80::null {
namespace {

// MainWindow and its controls, as state only.
struct Window {
    bool open = false;
    bool lineNumbersTicked = false;
    bool autoSaveTicked = false;
    std::string sourceViewText;
    bool sourceViewTakesDrops = false;
    unsigned dropActions = drop::kNone;
};
Window window;

std::vector<std::string> calls;

std::mutex messagesLock;
std::deque<std::function<void()>> messages;
int emptyWaits = 0;

void note(std::string call) {
    calls.push_back(std::move(call));
}

// Gives a pointer into window, so that clickBox flips and getBoxState reads a tick through the
// same lookup; null when the window is closed or the number names neither box.
bool* boxTick(int controlNumber) {
    if (!window.open) return nullptr;
    if (controlNumber == layout::kLineNumbersBox) return &window.lineNumbersTicked;
    if (controlNumber == layout::kAutoSaveBox) return &window.autoSaveTicked;
    return nullptr;
}

}  // namespace

void postMessage(std::function<void()> message) {
    const std::lock_guard<std::mutex> hold(messagesLock);
    messages.push_back(std::move(message));
}

int waitsThatFoundNoMessage() {
    return emptyWaits;
}

void clickBox(int controlNumber) {
    if (bool* tick = boxTick(controlNumber)) *tick = !*tick;
}

unsigned dropFiles(const std::vector<std::string>& paths, unsigned allowedBySource) {
    if (!window.sourceViewTakesDrops) return drop::kNone;
    // The drag enter's decision, then the drop's answer: the rules the real handlers keep.
    std::string list = drop::joinDroppedPaths(paths);
    // Masked with the registered actions: a source allowing copy and move (3) against a
    // registration for copy (1) leaves 1, answered with copy; a source allowing move alone leaves
    // 0 and gets none.
    const unsigned allowed = allowedBySource & window.dropActions;
    const bool accepted = drop::acceptsDrag(!list.empty(), allowed);
    const unsigned effect = drop::effectFor(accepted, allowed);
    if (effect == drop::kCopy) queueEvent(EventKind::FilesDropped, std::move(list));
    return effect;
}

void typeIntoSourceView(const std::string& text) {
    if (window.open) window.sourceViewText.insert(0, text);
}

void requestClose() {
    if (window.open) queueEvent(EventKind::CloseRequested);
}

const std::string& sourceViewText() {
    return window.sourceViewText;
}

bool mainWindowOpen() {
    return window.open;
}

const std::vector<std::string>& seamCalls() {
    return calls;
}

}  // namespace z80::null

namespace z80::toolkit {

using null::note;
using null::window;

bool startToolkit(const char* /*programPath*/) {
    // Cleared at the start and not in stopToolkit, so the log of a finished run can still be read.
    null::calls.clear();
    note("startToolkit");
    return true;
}

void createMainWindow() {
    note("createMainWindow");
    window = {};
    // Set before enableFileDrop, which registers nothing while the window is closed.
    window.open = true;
    enableFileDrop(layout::kSourceView, DropFormat::FileList, drop::kCopy);
}

int getBoxState(int controlNumber) {
    note("getBoxState(" + std::to_string(controlNumber) + ")");
    const bool* tick = null::boxTick(controlNumber);
    return tick != nullptr && *tick ? 1 : 0;
}

void setSourceText(const DecodedText& text) {
    note("setSourceText");
    if (window.open) window.sourceViewText = text;
}

void enableFileDrop(int controlNumber, DropFormat format, unsigned actions) {
    note("enableFileDrop(" + std::to_string(controlNumber) + ")");
    if (!window.open || controlNumber != layout::kSourceView || format != DropFormat::FileList)
        return;
    window.sourceViewTakesDrops = true;
    window.dropActions = actions;
}

void waitForMessages() {
    note("waitForMessages");
    // Moved out under the lock but run after its release: a message that itself calls postMessage
    // would otherwise lock the same mutex twice.
    std::function<void()> message;
    {
        const std::lock_guard<std::mutex> hold(null::messagesLock);
        if (!null::messages.empty()) {
            message = std::move(null::messages.front());
            null::messages.pop_front();
        }
    }
    if (message) {
        message();
        return;
    }
    ++null::emptyWaits;
    // Without this event runEventLoop would keep calling a wait that returns at once.
    queueEvent(EventKind::CloseRequested);
}

std::string readDroppedFileList(const std::string& dropData) {
    note("readDroppedFileList");
    return dropData;  // the drop handler queues the joined list itself
}

void stopDragDropService() {
    note("stopDragDropService");
    window.sourceViewTakesDrops = false;
}

void destroyMainWindow() {
    note("destroyMainWindow");
    window = {};
    // Messages not yet run are dropped, so none of them reaches a window created later.
    const std::lock_guard<std::mutex> hold(null::messagesLock);
    null::messages.clear();
}

void stopToolkit() {
    note("stopToolkit");
}

}  // namespace z80::toolkit
