// What only the headless toolkit can show: the order of the main line's calls into the seam.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/drop_rules.h"
#include "app/event_queue.h"
#include "app/main_line.h"
#include "app/null/null_toolkit.h"
#include "app/toolkit.h"
#include "app/window_layout.h"
#include "tests/app/main_line_driver.h"
#include "tests/support/test_files.h"
#ifndef _WIN32
#include "tests/support/faulty_file_system.h"
#include "tests/support/folder_listing.h"
#endif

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

// Both boxes are read at the drop, before the decode starts (AutoSave saves as it decodes);
// the text is shown when the decode's thread says it is done.
TEST(HeadlessMainLine, ADropReadsTheListThenBothBoxesThenShowsWhenDecoded) {
    TempDir dir;
    writeFile(dir.file("GAME.S"), kSource);
    clearEventQueue();
    toolkit::startToolkit("z80recode");
    toolkit::createMainWindow();
    ASSERT_EQ(null::dropFiles({dir.file("GAME.S")}, drop::kCopy), drop::kCopy);
    const std::size_t before = null::seamCalls().size();
    ASSERT_EQ(awaitEvent(), EventKind::FilesDropped);
    handleFilesDropped();
    EXPECT_EQ(callsFrom(before), (Calls{"readDroppedFileList", "getBoxState(1)", "getBoxState(4)",
                                        "sourceViewLimits"}));
    ASSERT_TRUE(showWhenDecoded());
    EXPECT_EQ(callsFrom(before), (Calls{"readDroppedFileList", "getBoxState(1)", "getBoxState(4)",
                                        "sourceViewLimits", "setSourceText"}));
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
                     "getBoxState(1)", "getBoxState(4)", "sourceViewLimits", "setSourceText",
                     "stopDragDropService", "destroyMainWindow", "stopToolkit"}));
    EXPECT_EQ(null::waitsThatFoundNoMessage(), emptyWaits);  // ended by the close request
    EXPECT_FALSE(null::mainWindowOpen());
}

#ifndef _WIN32
// A close request while the read of a drop stalls (a share that stopped answering) ends the
// whole program at once with 0, the stalled decode left behind, its share as it was. The
// gate lets the stalled read go when its thread goes, as a share mounted "intr" does: a read
// that is never let go keeps a process from ending even once it has exited (the window
// tests show it).
TEST(HeadlessMainLine, ACloseDuringAStalledReadOnFuseEndsTheProgramWithZero) {
    FaultyFileSystem share({"--gate-after", "0", "--gate-interruptible"});
    if (!share.mounted()) GTEST_SKIP() << share.whyNot();
    writeFile(share.outside("back/GAME.S"), kSource);
    writeFile(share.outside("back/GAME.S.txt"), "earlier\r\n");
    EXPECT_EXIT(
        {
            clearEventQueue();
            null::postMessage([&] {
                null::clickBox(layout::kAutoSaveBox);
                null::dropFiles({share.file("GAME.S")}, drop::kCopy);
            });
            null::postMessage([&] {
                while (!fileExists(share.outside("gate-reached")))
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                null::requestClose();
            });
            std::exit(runProgram("z80recode") == 0 ? 10 : 11);  // only a stuck decode ends it
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(listFolder(share.outside("back")),
              (Listing{{"GAME.S", kSource}, {"GAME.S.txt", "earlier\r\n"}}));
}
#endif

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
