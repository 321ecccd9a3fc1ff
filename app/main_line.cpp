#include "app/main_line.h"

#include <chrono>
#include <optional>
#include <utility>

#include "app/decode_job.h"
#include "app/drop_rules.h"
#include "app/toolkit.h"
#include "app/window_layout.h"
#include "decode/token_table.h"
#include "files/interrupt_cleanup.h"

namespace z80 {
namespace {

// A close request or a new drop gives the decode in flight this long to be shown and saved,
// as a close or a drop queued behind a drop always was; one that takes longer is given up
// (a read may never end).
constexpr std::chrono::milliseconds kWaitForDecodeInFlight{500};

void wakeForDecodeDone() {
    toolkit::queueEventFromOtherThread(EventKind::DecodeDone);
}

void finishDecodeInFlight() {
    if (waitForDecode(kWaitForDecodeInFlight)) showDecodedText();
}

}  // namespace

int runProgram(const char* programPath) {
    if (!toolkit::startToolkit(programPath)) return 1;
    toolkit::createMainWindow();
    buildTokenTable();
    runEventLoop();
    // A decode still running is given up; its thread may be stuck in a read for good, so it
    // is not waited for. Every other file is closed by the operation that opened it.
    const bool decodeStuck = giveUpDecodes();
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
    for (;;) {
        const EventKind kind = awaitEvent();
        if (kind == EventKind::FilesDropped) handleFilesDropped();
        if (kind == EventKind::DecodeDone) showDecodedText();
        if (kind == EventKind::CloseRequested) {
            finishDecodeInFlight();
            return;
        }
    }
}

EventKind awaitEvent() {
    if (hasQueuedEvent()) return takeQueuedEvent();
    takeQueuedEvent();  // releases the previous event's data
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
    finishDecodeInFlight();
    startDecode({droppedPath, includeLineNumbers, autoSave, toolkit::sourceViewLimits()},
                wakeForDecodeDone);
}

void showDecodedText() {
    std::optional<DecodeOutcome> outcome = takeDecodeOutcome();
    // Nothing: given up for a newer drop, or shown already. A path that cannot be opened
    // leaves the view as it was. A source that could not be read to its end is shown as
    // far as it went, but was saved nowhere: its text would replace a good earlier
    // FILE.txt with part of one.
    if (!outcome || outcome->status == SourceFileStatus::CannotOpen) return;
    toolkit::setSourceText(std::move(outcome->viewText));
}

}  // namespace z80
