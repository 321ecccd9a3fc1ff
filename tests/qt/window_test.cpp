/*
 * Checks the program's window from outside: its geometry and captions, the check boxes, the text
 * put into SourceView, tab stops and the keyboard focus. The four suite names are aliases of one
 * fixture, so each test that uses them gets a newly opened window and an empty event queue. Tests
 * act through the toolkit calls or through simulated clicks and keys, then read the real widgets
 * back. A long text arrives in steps while the event loop runs, so a test waits until it is filled
 * before it reads the whole, and settles before it trusts the scroll bars.
 */
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include "app/qt/line_blocks.h"
#include "tests/qt/window_fixture.h"

namespace z80::test {
namespace {

using WindowLayout = WindowTest;
using BoxState = WindowTest;
using SourceText = WindowTest;
using Focus = WindowTest;

TEST_F(WindowLayout, FixedClientAreaCentredOnTheScreenWithCaptionAndIcon) {
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("dragdrop to recode"));
    EXPECT_EQ(window()->size(), QSize(400, 210));
    // Minimum and maximum equal to the size are what keep the user from resizing the window.
    EXPECT_EQ(window()->minimumSize(), QSize(400, 210));
    EXPECT_EQ(window()->maximumSize(), QSize(400, 210));
    const Qt::WindowFlags flags = window()->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    // The two flags are tested together, so either button alone fails the check.
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window()->isVisible());
    EXPECT_TRUE(window()->isActiveWindow());

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = window()->frameGeometry();
    // The origin is worked out from the frame, title bar and borders included, and so compared
    // with the frame's corner, not the client area's.
    const layout::Point origin =
        layout::centredOrigin(screen.width(), screen.height(), frame.width(), frame.height());
    EXPECT_EQ(frame.topLeft(), QPoint(origin.x, origin.y));

    const QList<QSize> iconSizes = window()->windowIcon().availableSizes();
    EXPECT_TRUE(iconSizes.contains(QSize(16, 16)));
    EXPECT_TRUE(iconSizes.contains(QSize(32, 32)));
}

TEST_F(WindowLayout, ControlsAtTheirPlacesWithCaptionsThatFit) {
    struct Case {
        int number;
        QRect rect;
        const char* name;
    };
    // Rectangles are x, y, width and height within the window. The boxes share the top 14 rows,
    // and SourceView starts right below them: 14 + 209 = 223, which is 13 more than the window's
    // height of 210.
    const Case cases[] = {
        {layout::kSourceView, {0, 14, 399, 209}, "SourceView"},
        {layout::kLineNumbersBox, {0, 0, 120, 14}, "LineNumbersBox"},
        {layout::kAutoSaveBox, {120, 0, 120, 14}, "AutoSaveBox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* control = qt::findControl(c.number);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->parentWidget(), window());
        EXPECT_EQ(control->geometry(), c.rect);
        EXPECT_EQ(control->objectName(), QLatin1String(c.name));
        EXPECT_EQ(control->font(), window()->font());  // one control font for all
    }
    // A number that belongs to no control must give null, not some neighbouring widget.
    EXPECT_EQ(qt::findControl(3), nullptr);
    // The lowest 13 pixels of SourceView lie below the client area.
    EXPECT_EQ(sourceView()->geometry().bottom() + 1 - window()->height(), 13);

    EXPECT_EQ(box(layout::kLineNumbersBox)->text(), QStringLiteral("Include line numbers"));
    EXPECT_EQ(box(layout::kAutoSaveBox)->text(), QStringLiteral("AutoSave"));
    for (int number : {layout::kLineNumbersBox, layout::kAutoSaveBox}) {
        SCOPED_TRACE(number);
        EXPECT_LE(box(number)->sizeHint().width(), 120);  // the whole caption shows
    }
}

TEST_F(WindowLayout, SourceViewIsAnUnwrappedEditorWithoutContextMenuOrLimit) {
    EXPECT_EQ(sourceView()->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_FALSE(sourceView()->isReadOnly());
    EXPECT_EQ(sourceView()->contextMenuPolicy(), Qt::NoContextMenu);
    // Zero is Qt's value for no limit; a positive count would make the editor drop blocks from the
    // top of a long text.
    EXPECT_EQ(sourceView()->maximumBlockCount(), 0);
    EXPECT_FALSE(sourceView()->tabChangesFocus());
}

TEST_F(WindowLayout, StartsEmptyUntickedAndWithoutFocus) {
    EXPECT_TRUE(sourceView()->toPlainText().isEmpty());
    EXPECT_EQ(toolkit::getBoxState(layout::kLineNumbersBox), 0);
    EXPECT_EQ(toolkit::getBoxState(layout::kAutoSaveBox), 0);
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    // The fixture clears the queue before it creates the window, so an event found here would come
    // from the opening itself.
    EXPECT_FALSE(hasQueuedEvent());
}

TEST_F(BoxState, ReadsTheTickAtTheMomentOfTheCall) {
    QCheckBox* lineNumbers = box(layout::kLineNumbersBox);
    QCheckBox* autoSave = box(layout::kAutoSaveBox);
    // Without a position the click lands in the middle of the widget.
    QTest::mouseClick(lineNumbers, Qt::LeftButton);
    EXPECT_EQ(toolkit::getBoxState(layout::kLineNumbersBox), 1);
    EXPECT_EQ(toolkit::getBoxState(layout::kAutoSaveBox), 0);
    // The whole box takes the click, past the end of its centred caption too.
    QTest::mouseClick(autoSave, Qt::LeftButton, {}, QPoint(118, 7));
    // This second click on the same box takes its tick away again. The point is near the lower
    // left corner of the 120 by 14 box, away from the caption.
    QTest::mouseClick(lineNumbers, Qt::LeftButton, {}, QPoint(2, 12));
    EXPECT_EQ(toolkit::getBoxState(layout::kLineNumbersBox), 0);
    EXPECT_EQ(toolkit::getBoxState(layout::kAutoSaveBox), 1);
    // Numbers that name no check box read 0, whatever is ticked.
    for (int number : {layout::kMainWindow, layout::kSourceView, 3, 5, -1})
        EXPECT_EQ(toolkit::getBoxState(number), 0) << number;
}

TEST_F(SourceText, EmptyTextEmptiesTheView) {
    // The text is set on the widget directly, so the view holds something that setSourceText did
    // not put there and must still remove.
    sourceView()->setPlainText(QStringLiteral("typed"));
    toolkit::setSourceText("");
    EXPECT_TRUE(sourceView()->toPlainText().isEmpty());
}

TEST_F(SourceText, BytesShownThroughLatin1WithCrLfAsOneLineBreak) {
    toolkit::setSourceText("LD A,\xE6\xFF\r\n\tRET\r\n[#0D]\r\n");
    EXPECT_EQ(sourceView()->toPlainText(), QString::fromUtf8("LD A,\u00E6\u00FF\n\tRET\n[#0D]\n"));
    EXPECT_EQ(shownLines(),
              QStringList({QString::fromUtf8("LD A,\u00E6\u00FF"), QStringLiteral("\tRET"),
                           QStringLiteral("[#0D]"), QString()}));
    // Three line ends make four lines, the last one empty. The characters [#0D] are ordinary text
    // and break nothing.
    EXPECT_EQ(sourceView()->document()->lineCount(), 4);
}

// A path in a line of the view (the cut view's notice) reads as the file's name does.
TEST(PathAsViewText, SpellsTheNameAsTheUserSeesIt) {
    // Each two-byte UTF-8 sequence becomes the one Latin-1 byte of its character: C3 A9 gives E9,
    // and C3 BC gives FC. The percent sign passes through untouched.
    EXPECT_EQ(toolkit::pathAsViewText("/home/Jos\xC3\xA9/Spiel \xC3\xBC 100%.s.txt"),
              "/home/Jos\xE9/Spiel \xFC 100%.s.txt");
    // E9 would open a longer UTF-8 sequence, but the dot after it cannot continue one, so the
    // bytes stay as they are.
    EXPECT_EQ(toolkit::pathAsViewText("/old/caf\xE9.s.txt"), "/old/caf\xE9.s.txt");  // not UTF-8
    // The three bytes are one character, so one question mark replaces them, not three.
    EXPECT_EQ(toolkit::pathAsViewText("/\xE6\x97\xA5.s.txt"), "/?.s.txt");           // past Latin-1
}

TEST_F(SourceText, LongTextShownWholeAndUnwrapped) {
    // 5000 lines of 98 characters and one as long as lines are shown whole: over 500 000
    // characters.
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += std::string(97, 'x') + static_cast<char>('0' + i % 10) + "\r\n";
    // A line of exactly this length is still one block. One character more would be cut, and
    // toPlainText() would then show a break that the source does not have.
    const std::string wide(static_cast<std::size_t>(qt::kBlockChars), 'w');
    text += wide + "\r\n";
    toolkit::setSourceText(text);
    // Checked before any waiting: the start of the text must be in the view as soon as the call
    // returns.
    EXPECT_TRUE(sourceView()->toPlainText().startsWith(QString(97, QLatin1Char('x')) + u'0'));
    waitUntilFilled();
    const QString shown = sourceView()->toPlainText();
    // Each of the 5000 lines counts 97 + 1 characters and one line break, since CR LF becomes a
    // single break; the wide line adds its own length and one break.
    EXPECT_EQ(shown.size(), 5000 * 99 + qt::kBlockChars + 1);
    // The last line break opens an empty line.
    EXPECT_EQ(sourceView()->document()->lineCount(), 5002);
    EXPECT_TRUE(shown.endsWith(QString::fromStdString(wide) + QLatin1Char('\n')));
    settle();
    EXPECT_GT(sourceView()->horizontalScrollBar()->maximum(), 0);  // no wrap: it scrolls
}

// Long texts reach the view in steps while the loop runs; the steps are not edits.
TEST_F(SourceText, LaterTextReplacesOneStillFillingAndUndoKeepsTheText) {
    std::string longText;
    for (int i = 0; i < 30000; ++i) longText += "LD A," + std::to_string(i) + "\r\n";
    toolkit::setSourceText(longText);
    // Were the text already complete here, the replacement below would not meet a running fill and
    // the test would prove nothing.
    ASSERT_TRUE(qt::sourceViewFilling(*sourceView()));
    settle();
    toolkit::setSourceText("RET\r\n");
    waitUntilFilled();
    // One more pass of the loop gives a leftover step of the old text the chance to show itself.
    settle();
    EXPECT_EQ(sourceView()->toPlainText(), QStringLiteral("RET\n"));

    toolkit::setSourceText(longText);
    waitUntilFilled();
    const QString whole = sourceView()->toPlainText();
    // Every one of the 30000 lines loses one character, its CR.
    EXPECT_EQ(whole.size(), static_cast<qsizetype>(longText.size()) - 30000);
    sourceView()->setFocus();
    // Nothing has been typed yet, so undo must find nothing to take back; a fill recorded as edits
    // would lose text here.
    QTest::keyClick(sourceView(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(sourceView()->toPlainText(), whole);
    QTest::keyClicks(sourceView(), QStringLiteral("typed"));
    QTest::keyClick(sourceView(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(sourceView()->toPlainText(), whole);  // the user's own edit is undone
}

TEST_F(SourceText, ViewGoesBackToTheStartAfterTheUserScrolled) {
    std::string text;
    for (int i = 0; i < 400; ++i) text += std::string(300, 'a') + "\r\n";
    toolkit::setSourceText(text);
    waitUntilFilled();
    settle();
    // The caret moves as well as the scroll bars, so the check of its position at the end means
    // something.
    sourceView()->moveCursor(QTextCursor::End);
    sourceView()->verticalScrollBar()->setValue(sourceView()->verticalScrollBar()->maximum());
    sourceView()->horizontalScrollBar()->setValue(sourceView()->horizontalScrollBar()->maximum());
    settle();
    // These two make sure that the view really was scrolled, or the zeros below would hold from
    // the start.
    ASSERT_GT(sourceView()->verticalScrollBar()->value(), 0);
    ASSERT_GT(sourceView()->horizontalScrollBar()->value(), 0);

    // The same text gives the same scroll ranges, so the zeros cannot come from a range that
    // shrank.
    toolkit::setSourceText(text);
    waitUntilFilled();
    settle();
    EXPECT_EQ(sourceView()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(sourceView()->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(sourceView()->textCursor().position(), 0);
    EXPECT_FALSE(sourceView()->textCursor().hasSelection());
}

// Where the caret stands before the character at `offset` in the shown line, from the
// line's start.
int xFromLineStart(const QPlainTextEdit& view, int lineStart, int offset) {
    // A cursor of its own on the document measures without moving the view's caret.
    QTextCursor cursor(view.document());
    cursor.setPosition(lineStart);
    // cursorRect() counts from the viewport's edge, so the margin and any horizontal scrolling are
    // in both values and cancel out in the difference.
    const int start = view.cursorRect(cursor).left();
    cursor.setPosition(lineStart + offset);
    return view.cursorRect(cursor).left() - start;
}

// Listings are laid out in tab columns, at the tab stops of the Windows program: every 48
// pixels, counted from the start of the line.
TEST_F(SourceText, TabsStopEvery48PixelsAsInTheWindowsProgram) {
    struct Case {
        const char* line;  // the text after its last tab starts at `column`
        int column;        // in tab stops; 0: the first stop past the text before the tab
    };
    // Cases with a column have little or no text before their tabs, so the stop is known: two tabs
    // end at 2 * 48 = 96. Where the text's width depends on the font, column 0 asks only for the
    // next stop.
    const Case cases[] = {
        {"\tORG 32768", 1}, {"LD\tA,B", 1},           {"\t\tRET", 2},
        {"MESSAGE\tDM", 0}, {"START\tLD HL,X\tX", 0}, {"MMMMMMMMMMMM\tX", 0},
    };
    std::string text;
    for (const Case& c : cases) text += std::string(c.line) + "\r\n";
    toolkit::setSourceText(text);
    waitUntilFilled();
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.line);
        // The last tab is the one measured: in START, tab, LD HL,X, tab, X it is at index 13, and
        // the text after it starts at 14.
        const int tab = static_cast<int>(shownLines()[i].lastIndexOf(QLatin1Char('\t')));
        const int before = xFromLineStart(*sourceView(), lineStart(i), tab);
        const int after = xFromLineStart(*sourceView(), lineStart(i), tab + 1);
        if (c.column > 0) {
            EXPECT_EQ(after, c.column * 48);
        } else {
            // With the tab at 50, only 96 passes all three checks: a multiple of 48, past 50 and
            // no more than 98. A tab standing exactly on a stop must move on to the next one.
            EXPECT_EQ(after % 48, 0) << after;
            EXPECT_GT(after, before);
            EXPECT_LE(after, before + 48);
        }
    }
    // The last line's text reaches past the first stop, so its tab goes to a later one.
    EXPECT_GT(xFromLineStart(*sourceView(), lineStart(5), 12), 48);
}

// Keys go through the window system to whatever has the focus, as typed keys do.
void press(Qt::Key key, Qt::KeyboardModifiers held = Qt::NoModifier) {
    // The window handle exists only once the window has been created on the platform, so the
    // window must have been shown before.
    QTest::keyClick(qt::findControl(layout::kMainWindow)->windowHandle(), key, held);
    QApplication::processEvents();
}

TEST_F(Focus, TabAndShiftTabRunThroughTheControlsAndTabTypesInSourceView) {
    struct Case {
        int focusedBefore;  // -1: nothing
        Qt::Key key;
        int focusedAfter;
        const char* typed;  // what SourceView then holds
    };
    // The controls form a ring: SourceView, LineNumbersBox, AutoSaveBox and round again. Tab
    // cannot leave SourceView, as it types there, but Shift+Tab can.
    const Case cases[] = {
        {-1, Qt::Key_Tab, layout::kSourceView, ""},
        {-1, Qt::Key_Backtab, layout::kAutoSaveBox, ""},
        {layout::kSourceView, Qt::Key_Tab, layout::kSourceView, "\t"},
        {layout::kSourceView, Qt::Key_Backtab, layout::kAutoSaveBox, ""},
        {layout::kLineNumbersBox, Qt::Key_Tab, layout::kAutoSaveBox, ""},
        {layout::kAutoSaveBox, Qt::Key_Tab, layout::kSourceView, ""},
        {layout::kAutoSaveBox, Qt::Key_Backtab, layout::kLineNumbersBox, ""},
        {layout::kLineNumbersBox, Qt::Key_Backtab, layout::kSourceView, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.focusedBefore << " key " << c.key);
        // Clearing removes the tab typed by an earlier case, which would otherwise count against
        // this one.
        sourceView()->clear();
        // The focus left by the case before must go first, as the cases marked -1 start with no
        // focus at all.
        if (QApplication::focusWidget() != nullptr) QApplication::focusWidget()->clearFocus();
        if (c.focusedBefore >= 0) qt::findControl(c.focusedBefore)->setFocus(Qt::MouseFocusReason);
        settle();
        // Qt reports Shift+Tab as the Backtab key with Shift held, so both are sent.
        press(c.key, c.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(QApplication::focusWidget(), qt::findControl(c.focusedAfter));
        EXPECT_EQ(sourceView()->toPlainText(), QLatin1String(c.typed));
    }
}

TEST_F(Focus, ClickFocusesAndReactivationGivesTheFocusBack) {
    QTest::mouseClick(box(layout::kAutoSaveBox), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), box(layout::kAutoSaveBox));

    QWidget other;
    other.show();
    other.activateWindow();
    settle();
    // Unless the other window really took the activation, the box would simply have kept its focus
    // and the last check would say nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    EXPECT_EQ(QApplication::focusWidget(), box(layout::kAutoSaveBox));
}

}  // namespace
}  // namespace z80::test
