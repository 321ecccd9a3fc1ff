#include "app/null/null_toolkit.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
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

using Clock = std::chrono::steady_clock;

// A timer's event, queued once its time has come (toolkit::queueEventAfter).
struct Timer {
    Clock::time_point due;
    EventKind kind;
};

// What other threads reach: the messages and whether they may post any (while MainWindow
// exists), both under messagesLock. The timers go with them, so that one wait serves both.
std::mutex messagesLock;
std::condition_variable messagePosted;
std::deque<std::function<void()>> messages;
std::vector<Timer> timers;
bool takesEventsFromOtherThreads = false;
int emptyWaits = 0;

// How long a wait gives other threads (a decode's) to post a message before it takes the
// silence for a window system that has gone away.
constexpr std::chrono::seconds kQuietWait{2};

std::function<void()> takeMessage(std::unique_lock<std::mutex>& hold) {
    std::function<void()> message = std::move(messages.front());
    messages.pop_front();
    hold.unlock();
    return message;
}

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
    messagePosted.notify_all();
}

void handlePostedMessages() {
    for (;;) {
        std::unique_lock<std::mutex> hold(messagesLock);
        if (messages.empty()) return;
        takeMessage(hold)();
    }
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
    window.open = true;
    {
        const std::lock_guard<std::mutex> hold(null::messagesLock);
        null::takesEventsFromOtherThreads = true;
    }
    enableFileDrop(layout::kSourceView, DropFormat::FileList, drop::kCopy);
}

int getBoxState(int controlNumber) {
    note("getBoxState(" + std::to_string(controlNumber) + ")");
    const bool* tick = null::boxTick(controlNumber);
    return tick != nullptr && *tick ? 1 : 0;
}

void setSourceText(const DecodedText& text) {
    setSourceText(DecodedText(text));
}

void setSourceText(DecodedText&& text) {
    note("setSourceText");
    if (window.open) window.sourceViewText = std::move(text);
}

void replaceFirstSourceLine(const std::string& line) {
    note("replaceFirstSourceLine");
    std::string& text = window.sourceViewText;
    const std::size_t end = text.find_first_of("\r\n");
    text.replace(0, end == std::string::npos ? text.size() : end, line);
}

// Small, so that a test's text goes past them cheaply.
ViewLimits sourceViewLimits() {
    note("sourceViewLimits");
    return {std::size_t(1) << 20, 4096};
}

// The headless view holds any bytes.
std::string pathAsViewText(const std::string& path) {
    return path;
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
    using null::Clock;
    std::unique_lock<std::mutex> hold(null::messagesLock);
    const Clock::time_point quietEnd = Clock::now() + null::kQuietWait;
    for (;;) {
        if (!null::messages.empty()) {
            null::takeMessage(hold)();
            return;
        }
        auto first = std::min_element(
            null::timers.begin(), null::timers.end(),
            [](const null::Timer& a, const null::Timer& b) { return a.due < b.due; });
        if (first != null::timers.end() && first->due <= Clock::now()) {
            const EventKind kind = first->kind;
            null::timers.erase(first);
            hold.unlock();
            queueEvent(kind);
            return;
        }
        // A timer to come is a message to come: the silence is no user's until it is gone.
        if (first == null::timers.end() && Clock::now() >= quietEnd) break;
        null::messagePosted.wait_until(hold, first != null::timers.end() ? first->due : quietEnd);
    }
    hold.unlock();
    ++null::emptyWaits;
    queueEvent(EventKind::CloseRequested);
}

void queueEventFromOtherThread(EventKind kind) {
    const std::lock_guard<std::mutex> hold(null::messagesLock);
    if (!null::takesEventsFromOtherThreads) return;
    null::messages.push_back([kind] { queueEvent(kind); });
    null::messagePosted.notify_all();
}

void queueEventAfter(EventKind kind, std::chrono::milliseconds delay) {
    const std::lock_guard<std::mutex> hold(null::messagesLock);
    if (!window.open) return;
    null::timers.push_back({null::Clock::now() + delay, kind});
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
    const std::lock_guard<std::mutex> hold(null::messagesLock);
    null::messages.clear();
    null::timers.clear();
    null::takesEventsFromOtherThreads = false;
}

void stopToolkit() {
    note("stopToolkit");
}

}  // namespace z80::toolkit
