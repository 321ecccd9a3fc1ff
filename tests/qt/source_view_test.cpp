#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include "app/qt/line_blocks.h"
#include "app/qt/source_view.h"
#include "tests/qt/window_fixture.h"

namespace z80::test {
namespace {

constexpr auto kBlock = static_cast<std::size_t>(qt::kBlockChars);

QString latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

class ShownText : public WindowTest {
  protected:
    static QString copied(int from, int to);
    static QString copiedAll();
};

// What a user gets by selecting [from, to) and pressing Ctrl+C.
QString ShownText::copied(int from, int to) {
    QTextCursor cursor(sourceView()->document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    sourceView()->setTextCursor(cursor);
    sourceView()->setFocus();
    QTest::keyClick(sourceView(), Qt::Key_C, Qt::ControlModifier);
    return QApplication::clipboard()->text();
}

QString ShownText::copiedAll() {
    sourceView()->setFocus();
    QTest::keyClick(sourceView(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(sourceView(), Qt::Key_C, Qt::ControlModifier);
    return QApplication::clipboard()->text();
}

// A line too long to lay out at once is shown in pieces, and copied whole.
TEST_F(ShownText, LongLineShownInPiecesAndCopiedWhole) {
    std::string line;
    for (std::size_t i = 0; i < 3 * kBlock + 5; ++i) line += static_cast<char>('a' + i % 26);
    toolkit::setSourceText("FIRST\r\n" + line + "\r\nLAST\r\n");
    waitUntilFilled();
    const QStringList shown = shownLines();
    ASSERT_EQ(shown.size(), 7);
    EXPECT_EQ(shown[0], QStringLiteral("FIRST"));
    EXPECT_EQ(shown.mid(1, 4).join(QString()), latin1(line));
    for (const QString& piece : shown) EXPECT_LE(piece.size(), qt::kBlockChars);
    EXPECT_EQ(shown[5], QStringLiteral("LAST"));
    EXPECT_EQ(sourceView()->document()->lineCount(), 7);

    EXPECT_EQ(copiedAll(), QStringLiteral("FIRST\n") + latin1(line) + QStringLiteral("\nLAST\n"));
    // Across the cut between two pieces (the block end before `cut` is no character of
    // the text), and from inside a piece to the next line.
    const int lineAt = lineStart(1);
    const int cut = lineStart(2);
    EXPECT_EQ(copied(cut - 4, cut + 2), latin1(line.substr(kBlock - 3, 5)));
    EXPECT_EQ(copied(lineStart(4) + 2, lineStart(5) + 2),
              latin1(line.substr(3 * kBlock + 2)) + QStringLiteral("\nLA"));
    EXPECT_EQ(copied(0, lineAt + 1), QStringLiteral("FIRST\na"));
}

// The clipboard gets the characters shown, not Qt's plain-text rendering of them (which
// turns a no-break space into a space), and no rich text beside them.
TEST_F(ShownText, CopyGivesTheExactCharactersAsPlainText) {
    toolkit::setSourceText("A\xA0\t\xE6\r\n\xFF\r\n");
    EXPECT_EQ(copiedAll(), QString::fromUtf8("A\u00A0\t\u00E6\n\u00FF\n"));
    EXPECT_EQ(QApplication::clipboard()->mimeData()->formats(), QStringList({"text/plain"}));
}

// A line break the user types into a cut line is a line break of the copy; the rest of
// the line stays joined.
TEST_F(ShownText, LineBreakTypedIntoACutLineIsCopied) {
    const std::string line(2 * kBlock + 10, 'x');
    toolkit::setSourceText(line);
    waitUntilFilled();
    QTextCursor cursor(sourceView()->document());
    cursor.setPosition(lineStart(1) + 4);
    sourceView()->setTextCursor(cursor);
    sourceView()->setFocus();
    QTest::keyClick(sourceView(), Qt::Key_Return);
    EXPECT_EQ(copiedAll(), latin1(line.substr(0, kBlock + 4)) + QLatin1Char('\n') +
                               latin1(line.substr(kBlock + 4)));
}

// The vertical scroll bar counts lines, blocks of lines that were never laid out included,
// also once the scroll bar has come and narrowed the view.
TEST_F(ShownText, ScrollBarCountsEveryLine) {
    std::string text;
    const int lines = 120000;  // more than one step
    for (int i = 0; i < lines; ++i) text += "\tLD A," + std::to_string(i) + "\r\n";
    toolkit::setSourceText(text);
    waitUntilFilled();
    settle();
    const QScrollBar* bar = sourceView()->verticalScrollBar();
    EXPECT_EQ(sourceView()->document()->lineCount(), lines + 1);
    EXPECT_EQ(bar->maximum() + bar->pageStep(), lines + 1);
    // The end of the text is where the scroll bar's end says.
    sourceView()->verticalScrollBar()->setValue(bar->maximum());
    settle();
    const QTextCursor last = sourceView()->cursorForPosition(QPoint(2, viewport()->height() - 8));
    EXPECT_GE(last.blockNumber(), sourceView()->document()->blockCount() - 2);
}

// Three clicks select the clicked line with its line end, whatever else shares its block.
TEST_F(ShownText, TripleClickSelectsOneLine) {
    toolkit::setSourceText("FIRST\r\n\tLD A,B\r\nLAST\r\n");
    settle();
    QTextCursor second(sourceView()->document());
    second.setPosition(lineStart(1) + 3);
    const QPoint at = sourceView()->cursorRect(second).center();
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, at);
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(qt::selectedLines(sourceView()->textCursor()), QStringLiteral("\tLD A,B\n"));
    // Later clicks start anew.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, at, 1000);
    EXPECT_FALSE(sourceView()->textCursor().hasSelection());
}

// While a long text goes in, the window takes clicks and a new text at once.
TEST_F(ShownText, BoxesAndANewTextAnswerWhileALongLineFills) {
    const std::string line(20u << 20, 'l');
    toolkit::setSourceText(line);
    ASSERT_TRUE(qt::sourceViewFilling(*sourceView()));
    settle();
    QTest::mouseClick(box(layout::kAutoSaveBox), Qt::LeftButton);
    EXPECT_EQ(toolkit::getBoxState(layout::kAutoSaveBox), 1);
    EXPECT_TRUE(qt::sourceViewFilling(*sourceView()));
    toolkit::setSourceText("RET\r\n");
    waitUntilFilled();
    EXPECT_EQ(copiedAll(), QStringLiteral("RET\n"));
}

}  // namespace
}  // namespace z80::test
