// What only the headless toolkit can show: the order of the main line's calls into the seam.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/drop_rules.h"
#include "app/event_queue.h"
#include "app/main_line.h"
#include "app/null/null_toolkit.h"
#include "app/toolkit.h"
#include "app/window_layout.h"
#include "tests/support/test_files.h"

namespace z80::test {
namespace {

using Calls = std::vector<std::string>;

const std::string kSource = SourceBuilder().line(10, {0x80, 0x0A, 0xB3}).end().bytes();

// The calls made since `from`, without the waits between them.
Calls callsFrom(std::size_t from) {
    Calls calls;
    const Calls& all = null::seamCalls();
    for (std::size_t i = from; i < all.size(); ++i)
        if (all[i] != "waitForMessages") calls.push_back(all[i]);
    return calls;
}

// The boxes are read at the drop, LineNumbersBox before decoding, AutoSaveBox after the
// text is shown.
TEST(HeadlessMainLine, ADropReadsTheListThenLineNumbersThenShowsThenReadsAutoSave) {
    TempDir dir;
    writeFile(dir.file("GAME.S"), kSource);
    clearEventQueue();
    toolkit::startToolkit("z80recode");
    toolkit::createMainWindow();
    ASSERT_EQ(null::dropFiles({dir.file("GAME.S")}, drop::kCopy), drop::kCopy);
    const std::size_t before = null::seamCalls().size();
    ASSERT_EQ(awaitEvent(), EventKind::FilesDropped);
    handleFilesDropped();
    EXPECT_EQ(callsFrom(before),
              (Calls{"readDroppedFileList", "getBoxState(1)", "setSourceText", "getBoxState(4)"}));
    toolkit::destroyMainWindow();
}

// The whole program: start-up in order, a drop made while the loop waits, a close request,
// shutdown in order, exit code 0.
TEST(HeadlessMainLine, TheProgramStartsRunsADropAndShutsDownInOrder) {
    TempDir dir;
    const std::string source = dir.file("GAME.S");
    writeFile(source, kSource);
    clearEventQueue();
    const int emptyWaits = null::waitsThatFoundNoMessage();
    unsigned answer = drop::kNone;
    null::postMessage([&] {
        null::clickBox(layout::kLineNumbersBox);
        null::clickBox(layout::kAutoSaveBox);
        answer = null::dropFiles({source, dir.file("SECOND.S")}, drop::kCopy | drop::kMove);
    });
    null::postMessage([] { null::requestClose(); });
    EXPECT_EQ(runProgram("z80recode"), 0);
    EXPECT_EQ(answer, drop::kCopy);
    EXPECT_EQ(readFile(source + ".txt"), "10 A\tLD \r\n\r\n");
    EXPECT_EQ(callsFrom(0),
              (Calls{"startToolkit", "createMainWindow", "enableFileDrop(2)", "readDroppedFileList",
                     "getBoxState(1)", "setSourceText", "getBoxState(4)", "stopDragDropService",
                     "destroyMainWindow", "stopToolkit"}));
    EXPECT_EQ(null::waitsThatFoundNoMessage(), emptyWaits);  // ended by the close request
    EXPECT_FALSE(null::mainWindowOpen());
}

// The headless drop handler answers as the real ones do (drop_rules.h).
TEST(HeadlessMainLine, TheDropHandlerTakesOnlyFileListsThatMayBeCopied) {
    struct Case {
        const char* what;
        std::vector<std::string> paths;
        unsigned allowed;
        unsigned answer;
    };
    const Case cases[] = {
        {"copy allowed", {"/A.S"}, drop::kCopy, drop::kCopy},
        {"any action", {"/A.S"}, drop::kCopy | drop::kMove | drop::kLink, drop::kCopy},
        {"move only", {"/A.S"}, drop::kMove, drop::kNone},
        {"link only", {"/A.S"}, drop::kLink, drop::kNone},
        {"no files", {}, drop::kCopy, drop::kNone},
        {"a first name the list cannot carry", {"/A\n/B.S", "/C.S"}, drop::kCopy, drop::kNone},
    };
    clearEventQueue();
    toolkit::createMainWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(null::dropFiles(c.paths, c.allowed), c.answer);
        EXPECT_EQ(takeQueuedEvent(),
                  c.answer == drop::kCopy ? EventKind::FilesDropped : EventKind::Other);
    }
    toolkit::stopDragDropService();
    EXPECT_EQ(null::dropFiles({"/A.S"}, drop::kCopy), drop::kNone);  // no drops after it
    EXPECT_FALSE(hasQueuedEvent());
    toolkit::destroyMainWindow();
}

}  // namespace
}  // namespace z80::test
