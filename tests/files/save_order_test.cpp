// Saves of one FILE.txt land in the order they began: a save given up, or overtaken by a
// newer save of the same file while it stalled, never renames over the newer one's text,
// and the newer one never waits for it. The stall is made with the fault seam: a step that
// waits at a gate until the test opens it.

#include "files/save_order.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "files/source_stream.h"
#include "tests/support/folder_listing.h"
#include "tests/support/step_gates.h"
#include "tests/support/test_files.h"

namespace z80 {
namespace {

using test::Listing;
using test::StepGates;

const std::string kSource = test::SourceBuilder().line(5, {0x80}).end().bytes();
const std::string kPlain = "A\r\n\r\n";       // FILE.txt of a save without line numbers
const std::string kNumbered = "5 A\r\n\r\n";  // and of one with them

// A save of GAME.S in dir, on a thread of its own, as a drop's job runs it.
std::future<StreamResult> startSave(const test::TempDir& dir, bool lineNumbers,
                                    GiveUpToken* token) {
    return std::async(std::launch::async, [path = dir.file("GAME.S"), lineNumbers, token] {
        StreamRequest request;
        request.path = path;
        request.includeLineNumbers = lineNumbers;
        request.save.wanted = true;
        request.token = token;
        return streamSourceFile(request);
    });
}

bool endsInTime(std::future<StreamResult>& save) {
    return save.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
}

struct OrderCase {
    const char* name;
    FileStep stalledAt;  // where the first save waits while the second runs
    bool givenUp;        // the first save is given up while it waits
    bool token;          // the saves can be given up (the window's) or not (the converter's)
    FileErrorKind firstError;
    std::string saved;  // what FILE.txt holds at the end
};

TEST(SaveOrder, AStalledSaveNeverRenamesOverANewerOne) {
    const OrderCase cases[] = {
        {"given up in its sync", FileStep::Sync, true, true, FileErrorKind::GivenUp, kNumbered},
        {"overtaken in its sync", FileStep::Sync, false, true, FileErrorKind::Overtaken, kNumbered},
        // Its commit comes last: past the sync and the close, just before the rename.
        {"given up just before its rename", FileStep::Rename, true, true, FileErrorKind::GivenUp,
         kNumbered},
        {"overtaken just before its rename", FileStep::Rename, false, true,
         FileErrorKind::Overtaken, kNumbered},
        // The converter's saves cannot be given up: each lands, the last to commit last.
        {"no token: the last to commit wins", FileStep::Sync, false, false, FileErrorKind::None,
         kPlain},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::writeFile(dir.file("GAME.S"), kSource);
        test::writeFile(dir.file("GAME.S.txt"), "earlier\r\n");
        StepGates gates;
        gates.close(c.stalledAt, 1);
        GiveUpToken first, second;
        auto older = startSave(dir, false, c.token ? &first : nullptr);
        ASSERT_TRUE(gates.waitUntilWaiting(c.stalledAt, 1));
        if (c.givenUp) {
            EXPECT_TRUE(first.giveUp());
        }
        // The newer save runs to its end while the older one waits.
        auto newer = startSave(dir, true, c.token ? &second : nullptr);
        ASSERT_TRUE(endsInTime(newer)) << "the newer save waited for the stalled one";
        const StreamResult newerResult = newer.get();
        EXPECT_TRUE(newerResult.saved) << testing::PrintToString(newerResult.saveError);
        EXPECT_EQ(test::readFile(dir.file("GAME.S.txt")), kNumbered);
        gates.open(c.stalledAt, 1);
        ASSERT_TRUE(endsInTime(older));
        const StreamResult olderResult = older.get();
        EXPECT_EQ(olderResult.saved, c.firstError == FileErrorKind::None);
        EXPECT_EQ(olderResult.saveError.kind, c.firstError);
        EXPECT_TRUE(test::listFolder(dir.file("")) ==
                    (Listing{{"GAME.S", kSource}, {"GAME.S.txt", c.saved}}))
            << "FILE.txt wrong, or a temporary file left";
        if (c.token) {
            EXPECT_TRUE(first.giveUp()) << "it did not land: giving up is in time";
            EXPECT_FALSE(second.giveUp()) << "it landed: too late to give it up";
        }
    }
}

// A stalled save of one FILE.txt holds no save of another.
TEST(SaveOrder, OtherTargetsNeverWait) {
    test::TempDir dir;
    test::writeFile(dir.file("GAME.S"), kSource);
    test::writeFile(dir.file("OTHER.S"), kSource);
    StepGates gates;
    gates.close(FileStep::Sync, 1);
    GiveUpToken stalled, other;
    auto first = startSave(dir, false, &stalled);
    ASSERT_TRUE(gates.waitUntilWaiting(FileStep::Sync, 1));
    auto second = std::async(std::launch::async, [&] {
        StreamRequest request;
        request.path = dir.file("OTHER.S");
        request.save.wanted = true;
        request.token = &other;
        return streamSourceFile(request);
    });
    ASSERT_TRUE(endsInTime(second));
    EXPECT_TRUE(second.get().saved);
    EXPECT_EQ(test::readFile(dir.file("OTHER.S.txt")), kPlain);
    gates.open(FileStep::Sync, 1);
    ASSERT_TRUE(endsInTime(first));
    EXPECT_TRUE(first.get().saved);
    EXPECT_EQ(test::readFile(dir.file("GAME.S.txt")), kPlain);
}

}  // namespace
}  // namespace z80
