#include "app/main_line.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <utility>

#include "app/decode_job.h"
#include "app/drop_rules.h"
#include "app/toolkit.h"
#include "app/window_layout.h"
#include "decode/token_table.h"
#include "files/decoded_text_file.h"
#include "files/interrupt_cleanup.h"

namespace z80 {
namespace {

using Clock = std::chrono::steady_clock;

// A decode with a drop or a close request behind it is given up once it has not moved for
// this long (a read may never end); one that moves is let finish, however long it takes.
constexpr std::chrono::milliseconds kLongestStill{500};
// A save that waits for the storage (its new file made, a write, the commit's sync) moves no
// counted byte meanwhile: behind a busy disk, or on a loaded machine, that alone can take
// longer than a stalled read is given, and giving it up there would lose the save.
constexpr std::chrono::milliseconds kLongestStorageWait{5000};
// How often a decode with something behind it is looked at.
constexpr std::chrono::milliseconds kCheckInterval{100};

// A drop, or a close request (no path), waiting for the decode before it.
struct Waiting {
    bool close = false;
    DecodeRequest request;
};

// The main line's own state, the window's thread's alone.
struct Queue {
    std::deque<Waiting> waiting;
    bool checkQueued = false;    // a ProgressCheck is on its way
    std::uint64_t progress = 0;  // of the decode in flight, when last seen changed
    Clock::time_point progressSeen;
    std::string path;  // of the decode in flight
};
Queue queue;

void wakeForDecodeDone() {
    toolkit::queueEventFromOtherThread(EventKind::DecodeDone);
}

// Starts what waits first, once nothing is in flight; and keeps an eye on a decode that
// something waits behind.
void startWaitingDecodes() {
    while (!decodeInFlight() && !queue.waiting.empty() && !queue.waiting.front().close) {
        queue.path = queue.waiting.front().request.path;
        startDecode(std::move(queue.waiting.front().request), wakeForDecodeDone);
        queue.waiting.pop_front();
        queue.progress = decodeProgress();
        queue.progressSeen = Clock::now();
    }
    if (decodeInFlight() && !queue.waiting.empty() && !queue.checkQueued) {
        queue.checkQueued = true;
        toolkit::queueEventAfter(EventKind::ProgressCheck, kCheckInterval);
    }
}

// Shows what the decode in flight has ready: the view's text of a text past the view's
// limits while its save goes on, and the outcome once it is done. True when it was done.
bool showWhatIsReady() {
    if (std::optional<DecodedText> early = takeEarlyViewText())
        toolkit::setSourceText(std::move(*early));
    std::optional<DecodeOutcome> outcome = takeDecodeOutcome();
    if (!outcome) return false;
    // A path that cannot be opened leaves the view as it was. A source that could not be
    // read to its end is shown as far as it went, but was saved nowhere: its text would
    // replace a good earlier FILE.txt with part of one.
    if (!outcome->firstLine.empty())
        toolkit::replaceFirstSourceLine(outcome->firstLine);
    else if (outcome->status != SourceFileStatus::CannotOpen)
        toolkit::setSourceText(std::move(outcome->viewText));
    return true;
}

void checkDecodeInFlight() {
    queue.checkQueued = false;
    // A decode that is done (its DecodeDone still on its way) is shown rather than watched.
    if (!showWhatIsReady() && decodeInFlight() && !queue.waiting.empty()) {
        const Clock::time_point now = Clock::now();
        if (const std::uint64_t progress = decodeProgress(); progress != queue.progress) {
            queue.progress = progress;
            queue.progressSeen = now;
        } else if (const bool storage = decodeWaitsForStorage();
                   now - queue.progressSeen >= (storage ? kLongestStorageWait : kLongestStill)) {
            // The window says nothing of a drop given up; whoever started it from a terminal
            // learns why its FILE.txt never came.
            std::fprintf(
                stderr,
                "z80recode: %s given up for the drop behind it: nothing read or written "
                "for %lld ms (%llu bytes so far, %s)\n",
                queue.path.c_str(),
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(now - queue.progressSeen)
                        .count()),
                static_cast<unsigned long long>(progress),
                storage ? "waiting for the disk" : "not in a save's call");
            giveUpDecode();
        }
    }
    startWaitingDecodes();
}

bool closeTakesEffect() {
    return !decodeInFlight() && !queue.waiting.empty() && queue.waiting.front().close;
}

}  // namespace

int runProgram(const char* programPath) {
    if (!toolkit::startToolkit(programPath)) return 1;
    toolkit::createMainWindow();
    buildTokenTable();
    runEventLoop();
    // A decode given up may still be running; its thread may be stuck in a read for good,
    // so it is not waited for. Every other file is closed by the operation that opened it.
    const bool decodeStuck = decodeThreadsRunning();
    toolkit::stopDragDropService();
    toolkit::destroyMainWindow();
    clearEventQueue();
    toolkit::stopToolkit();
    // Such a thread cannot be joined: the process ends without it, and without its new
    // FILE.txt, the earlier one kept.
    if (decodeStuck) endProcessRemovingTemporaryFiles(0);
    return 0;
}

void runEventLoop() {
    while (handleEvent(awaitEvent())) {
    }
}

bool handleEvent(EventKind kind) {
    switch (kind) {
        case EventKind::FilesDropped:
            handleFilesDropped();
            break;
        case EventKind::DecodeDone:
            showDecodedText();
            break;
        case EventKind::ProgressCheck:
            checkDecodeInFlight();
            break;
        case EventKind::CloseRequested:
            queue.waiting.push_back({true, {}});
            startWaitingDecodes();
            break;
        case EventKind::Other:
            break;
    }
    if (!closeTakesEffect()) return true;
    // What came after the close request is never handled, and a check on its way goes
    // with the window.
    queue = Queue();
    return false;
}

EventKind awaitEvent() {
    releaseCurrentEvent();
    if (hasQueuedEvent()) return takeQueuedEvent();
    toolkit::waitForMessages();
    return EventKind::Other;
}

std::string droppedFileList() {
    const std::string& data = currentDropData();
    return data.empty() ? std::string() : toolkit::readDroppedFileList(data);
}

void handleFilesDropped() {
    const std::string droppedPath = drop::firstDroppedPath(droppedFileList());
    const bool includeLineNumbers = toolkit::getBoxState(layout::kLineNumbersBox) == 1;
    const bool autoSave = toolkit::getBoxState(layout::kAutoSaveBox) != 0;
    queue.waiting.push_back(
        {false,
         {droppedPath, includeLineNumbers, autoSave, toolkit::sourceViewLimits(),
          toolkit::pathAsViewText(textFilePathFor(droppedPath))}});
    startWaitingDecodes();
}

void showDecodedText() {
    // Nothing when not done yet, given up for a newer drop, or shown already.
    showWhatIsReady();
    startWaitingDecodes();
}

bool dropsPending() {
    if (decodeInFlight()) return true;
    for (const Waiting& w : queue.waiting)
        if (!w.close) return true;
    return false;
}

}  // namespace z80
