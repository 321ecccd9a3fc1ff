#include "app/qt/source_view.h"

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "app/qt/line_blocks.h"

namespace z80::qt {

QString selectedLines(const QTextCursor& cursor) {
    const int from = cursor.selectionStart();
    const int to = cursor.selectionEnd();
    QString text;
    text.reserve(to - from);
    for (QTextBlock block = cursor.document()->findBlock(from);
         block.isValid() && block.position() < to; block = block.next()) {
        const int start = block.position();
        const int breakAt = start + block.length() - 1;  // the block's end, after its text
        const int first = std::max(from, start);
        text += QStringView(block.text()).mid(first - start, std::min(to, breakAt) - first);
        if (to <= breakAt) break;
        const QTextBlock next = block.next();
        if (!next.isValid() || next.userState() != kContinuesLine) text += QLatin1Char('\n');
    }
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

// Plain text only: Qt's own offers the selection as HTML too, from a copy of the document.
QMimeData* SourceView::createMimeDataFromSelection() const {
    auto* mime = new QMimeData;
    mime->setText(selectedLines(textCursor()));
    return mime;
}

// Unwrapped lines are laid out alike at any width, so a new width needs no new layout; but
// Qt's editor lays the document out anew when the width changes, as the vertical scroll bar
// comes or goes, and forgets the line counts of the blocks that it has not laid out yet.
void SourceView::resizeEvent(QResizeEvent* event) {
    QResizeEvent sameWidth(event->size(), QSize(event->size().width(), event->oldSize().height()));
    QPlainTextEdit::resizeEvent(&sameWidth);
}

void SourceView::mouseDoubleClickEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton) return;
    sinceDoubleClick_.start();
    doubleClickAt_ = event->position().toPoint();
}

// A third click selects the line, as Qt's editor does with a block of one line; a block
// holds several lines here.
void SourceView::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const bool third = event->button() == Qt::LeftButton && sinceDoubleClick_.isValid() &&
                       sinceDoubleClick_.elapsed() < QApplication::doubleClickInterval() &&
                       (at - doubleClickAt_).manhattanLength() < QApplication::startDragDistance();
    QPlainTextEdit::mousePressEvent(event);
    if (!third) return;
    sinceDoubleClick_.invalidate();
    QTextCursor line = cursorForPosition(at);
    line.movePosition(QTextCursor::StartOfLine);
    line.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
    line.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    setTextCursor(line);
}

}  // namespace z80::qt
