#include "app/qt/source_view_fill.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "app/qt/line_blocks.h"

namespace z80::qt {
namespace {

// Each step takes in as many characters as Qt handled in about this time in the step
// before: what a character costs differs with the lines it is in and with the machine.
constexpr qint64 kStepNanoseconds = 20'000'000;
constexpr qsizetype kFirstStepChars = qsizetype(1) << 18;  // more than any screen shows
constexpr qsizetype kLeastStepChars = qsizetype(1) << 16;
constexpr qsizetype kMostStepChars = qsizetype(1) << 23;
// Qt paints a window some milliseconds after the change, on its own timer: the steps wait
// that long, so that the first lines are on screen before the steps begin.
constexpr int kFirstStepDelayMs = 20;

// Appends the blocks to the document, with their marks and line counts.
void insertBlocks(QTextDocument& document, const LineBlocks& blocks) {
    QTextCursor end(&document);
    end.movePosition(QTextCursor::End);
    const bool newBlock = blocks.text.startsWith(QLatin1Char('\n'));
    const int first = document.blockCount() - 1 + (newBlock ? 1 : 0);
    end.beginEditBlock();
    end.insertText(blocks.text);
    // Set before the layout hears of the change, which keeps the counts of the blocks it
    // has not laid out: so the vertical scroll bar counts lines, not blocks.
    QTextBlock block = document.findBlockByNumber(first);
    for (std::size_t i = 0; i < blocks.lineCounts.size() && block.isValid(); ++i) {
        block.setLineCount(blocks.lineCounts[i]);
        block.setUserState(blocks.continuesLine[i] ? kContinuesLine : -1);
        block = block.next();
    }
    end.endEditBlock();
}

// The blocks still to come, kept by the view itself so that they go with it.
class PendingBlocks : public QObject {
  public:
    PendingBlocks(QPlainTextEdit& view, LineBlockCutter cutter)
        : QObject(&view), view_(view), cutter_(std::move(cutter)) {
        setObjectName(kName);
        connect(&timer_, &QTimer::timeout, this, [this] { step(); });
        timer_.start(kFirstStepDelayMs);
    }
    static constexpr const char* kName = "PendingBlocks";
    bool done() const { return cutter_.done(); }

  private:
    void step() {
        timer_.setInterval(0);
        QElapsedTimer took;
        took.start();
        insertBlocks(*view_.document(), cutter_.next(stepChars_));
        const qint64 elapsed = std::max<qint64>(took.nsecsElapsed(), 1);
        stepChars_ =
            std::clamp(stepChars_ * kStepNanoseconds / elapsed, kLeastStepChars, kMostStepChars);
        if (!cutter_.done()) return;
        // The user's edits from here on may be undone; the steps themselves may not.
        view_.document()->setUndoRedoEnabled(true);
        timer_.stop();  // deleted with the view, or by the next text
    }

    QPlainTextEdit& view_;
    LineBlockCutter cutter_;
    qsizetype stepChars_ = kFirstStepChars;
    QTimer timer_;
};

PendingBlocks* pendingOf(const QPlainTextEdit& view) {
    return view.findChild<PendingBlocks*>(QLatin1String(PendingBlocks::kName),
                                          Qt::FindDirectChildrenOnly);
}

}  // namespace

void fillSourceView(QPlainTextEdit& view, std::string text) {
    delete pendingOf(view);
    view.document()->setUndoRedoEnabled(false);
    view.setPlainText(QString());
    LineBlockCutter cutter(std::move(text));
    insertBlocks(*view.document(), cutter.next(kFirstStepChars));
    if (!cutter.done())
        new PendingBlocks(view, std::move(cutter));
    else
        view.document()->setUndoRedoEnabled(true);
}

bool sourceViewFilling(const QPlainTextEdit& view) {
    const PendingBlocks* pending = pendingOf(view);
    return pending != nullptr && !pending->done();
}

}  // namespace z80::qt
