#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPoint>
#include <QString>

class QTextCursor;

// SourceView: Qt's plain text editor over a document laid out as line_blocks.h tells. What
// it gives away is the text itself: a line cut into blocks is copied whole, line separators
// become line feeds, every other character stays as it is. A triple click selects one line,
// not the block, and a new width leaves the line counts of the blocks alone.

namespace z80::qt {

class SourceView : public QPlainTextEdit {
  public:
    explicit SourceView(QWidget* parent) : QPlainTextEdit(parent) {}

  protected:
    QMimeData* createMimeDataFromSelection() const override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QElapsedTimer sinceDoubleClick_;
    QPoint doubleClickAt_;
};

// The text of the cursor's selection, lines ended by line feeds.
QString selectedLines(const QTextCursor& cursor);

}  // namespace z80::qt
