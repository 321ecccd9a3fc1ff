#include "app/main_line.h"

#include "app/drop_rules.h"
#include "app/toolkit.h"
#include "app/window_layout.h"
#include "decode/token_table.h"
#include "files/decoded_text_file.h"
#include "files/source_file.h"

namespace z80 {

int runProgram(const char* programPath) {
    if (!toolkit::startToolkit(programPath)) return 1;
    toolkit::createMainWindow();
    buildTokenTable();
    runEventLoop();
    // Every file is closed by the operation that opened it, so none is open here.
    toolkit::stopDragDropService();
    toolkit::destroyMainWindow();
    clearEventQueue();
    toolkit::stopToolkit();
    return 0;
}

void runEventLoop() {
    for (;;) {
        const EventKind kind = awaitEvent();
        if (kind == EventKind::FilesDropped) handleFilesDropped();
        if (kind == EventKind::CloseRequested) return;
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
    const SourceFileResult source = decodeSourceFile(droppedPath, includeLineNumbers);
    // A path that cannot be opened leaves the view as it was and saves nothing.
    if (source.status == SourceFileStatus::CannotOpen) return;
    toolkit::setSourceText(source.decoded.text);
    // A source that could not be read to its end is shown as far as it went, but saved
    // nowhere: its text would replace a good earlier FILE.txt with part of one.
    if (toolkit::getBoxState(layout::kAutoSaveBox) != 0) exportDecodedText(droppedPath, source);
}

}  // namespace z80
