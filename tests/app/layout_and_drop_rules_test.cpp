#include <gtest/gtest.h>

#include "app/drop_rules.h"
#include "app/focus_order.h"
#include "app/window_layout.h"

namespace z80 {
namespace {

TEST(CentredOrigin, CentresAndClampsToTheScreen) {
    struct Case {
        int screenW, screenH, w, h, x, y;
    };
    const Case cases[] = {
        {1024, 768, 406, 239, 309, 264},  // remainder of the halving dropped
        {1920, 1080, 400, 210, 760, 435},
        {300, 768, 406, 239, 0, 264},   // narrower than the window: left edge at 0
        {1024, 200, 406, 239, 309, 0},  // lower than the window: top edge at 0
        {406, 239, 406, 239, 0, 0},
    };
    for (const Case& c : cases) {
        const layout::Point p = layout::centredOrigin(c.screenW, c.screenH, c.w, c.h);
        EXPECT_EQ(p.x, c.x) << c.screenW << "x" << c.screenH;
        EXPECT_EQ(p.y, c.y) << c.screenW << "x" << c.screenH;
    }
}

TEST(DropRules, OnlyFileListsThatMayBeCopiedAreAcceptedAndTheAnswerIsAlwaysCopy) {
    using namespace drop;
    struct Case {
        bool fileList;
        unsigned allowed;
        bool accepted;
    };
    const Case cases[] = {
        {true, kCopy, true},  {true, kCopy | kMove | kLink, true}, {true, kMove, false},
        {true, kLink, false}, {true, kMove | kLink, false},        {false, kCopy, false},
        {true, kNone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.allowed);
        EXPECT_EQ(acceptsDrag(c.fileList, c.allowed), c.accepted);
        EXPECT_EQ(effectFor(acceptsDrag(c.fileList, c.allowed), c.allowed),
                  c.accepted ? kCopy : kNone);
    }
    // Accepted at enter, the source later withdraws copy: no effect from then on.
    EXPECT_EQ(effectFor(true, kMove), kNone);
}

TEST(DropRules, FileListAndFirstPath) {
    EXPECT_EQ(drop::joinDroppedPaths({}), "");
    EXPECT_EQ(drop::joinDroppedPaths({"/a/B.S"}), "/a/B.S");
    EXPECT_EQ(drop::joinDroppedPaths({"/a/B.S", "/c", ""}), "/a/B.S\n/c\n");
    // A path holding a line feed would read as two: the list ends before it.
    EXPECT_EQ(drop::joinDroppedPaths({"/good", "/a\n/etc/passwd", "/c"}), "/good");
    EXPECT_EQ(drop::joinDroppedPaths({"/a\n/good"}), "");
    EXPECT_EQ(drop::firstDroppedPath(""), "");
    EXPECT_EQ(drop::firstDroppedPath("/a/B.S"), "/a/B.S");
    EXPECT_EQ(drop::firstDroppedPath("/dir\n/a/B.S"), "/dir");
}

// Three stops: SourceView, LineNumbersBox, AutoSaveBox.
TEST(FocusOrder, TabAndShiftTabWrapRoundAndStartFromTheEnds) {
    struct Case {
        std::size_t current;
        bool forward;
        std::size_t next;
    };
    const Case cases[] = {
        {focus::kNone, true, 0},
        {focus::kNone, false, 2},
        {0, true, 1},
        {1, true, 2},
        {2, true, 0},
        {0, false, 2},
        {1, false, 0},
        {2, false, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(focus::nextTabStop(3, c.current, c.forward), c.next)
            << c.current << (c.forward ? " Tab" : " Shift+Tab");
    EXPECT_EQ(focus::nextTabStop(1, 0, false), 0u);
}

}  // namespace
}  // namespace z80
