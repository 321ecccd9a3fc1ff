/*
 * Reads what the editor shows line by line, and plays a drag and drop onto a widget. shownLines()
 * and lineStart() both go through laidOut(), since a text block may hold several shown lines whose
 * bounds exist only in its layout. dropOn() sends its events synchronously, so its result is ready
 * on return.
 */
#include "tests/qt/window_fixture.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QTextBlock>
#include <QTextLayout>

namespace z80::test {

namespace {

// Lays the block out, as painting it would, and gives its layout.
const QTextLayout& laidOut(const QTextBlock& block) {
    block.document()->documentLayout()->blockBoundingRect(block);
    return *block.layout();
}

}  // namespace

QStringList WindowTest::shownLines() {
    QStringList lines;
    for (QTextBlock block = sourceView()->document()->firstBlock(); block.isValid();
         block = block.next()) {
        const QTextLayout& layout = laidOut(block);
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            lines.append(
                block.text().mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator));
        }
    }
    return lines;
}

int WindowTest::lineStart(int line) {
    const QTextBlock block = sourceView()->document()->findBlockByLineNumber(line);
    return block.position() + laidOut(block).lineAt(line - block.firstLineNumber()).textStart();
}

bool dropOn(QWidget* target, const QMimeData& data, Qt::DropActions offered,
            Qt::KeyboardModifiers held) {
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, held);
    QApplication::sendEvent(target, &enter);
    // A widget that refuses the enter event gets no move and no drop, as in a real drag.
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(at + QPoint(1, 1), offered, &data, Qt::LeftButton, held);
    QApplication::sendEvent(target, &move);
    QDropEvent dropped(at + QPoint(1, 1), offered, &data, Qt::NoButton, held);
    QApplication::sendEvent(target, &dropped);
    return dropped.isAccepted() && dropped.dropAction() == Qt::CopyAction;
}

}  // namespace z80::test
