#include "app/qt/source_view_fill.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <utility>

namespace z80::qt {
namespace {

constexpr int kFirstLines = 4096;  // more than any screen shows
constexpr int kStepLines = 8192;   // some 20 ms of Qt's work
// Qt paints a window some milliseconds after the change, on its own timer: the steps wait
// that long, so that the first lines are on screen before the steps begin.
constexpr int kFirstStepDelayMs = 20;

// The end of the chunk that starts at `from`: after its `lines`-th line feed.
qsizetype chunkEnd(const QString& text, qsizetype from, int lines) {
    qsizetype at = from;
    for (int i = 0; i < lines; ++i) {
        at = text.indexOf(QLatin1Char('\n'), at);
        if (at < 0) return text.size();
        ++at;
    }
    return at;
}

// The lines still to come, kept by the view itself so that they go with it.
class PendingLines : public QObject {
  public:
    PendingLines(QPlainTextEdit& view, QString text, qsizetype from)
        : QObject(&view), view_(view), text_(std::move(text)), from_(from) {
        setObjectName(kName);
        connect(&timer_, &QTimer::timeout, this, [this] { step(); });
        timer_.start(kFirstStepDelayMs);
    }
    static constexpr const char* kName = "PendingLines";
    bool done() const { return done_; }

  private:
    void step() {
        timer_.setInterval(0);
        const qsizetype to = chunkEnd(text_, from_, kStepLines);
        QTextCursor end(view_.document());
        end.movePosition(QTextCursor::End);
        end.insertText(QStringView(text_).mid(from_, to - from_).toString());
        from_ = to;
        if (from_ < text_.size()) return;
        // The user's edits from here on may be undone; the steps themselves may not.
        view_.document()->setUndoRedoEnabled(true);
        timer_.stop();
        text_ = QString();
        done_ = true;  // deleted with the view, or by the next text
    }

    QPlainTextEdit& view_;
    QString text_;
    qsizetype from_;
    bool done_ = false;
    QTimer timer_;
};

PendingLines* pendingOf(const QPlainTextEdit& view) {
    return view.findChild<PendingLines*>(QLatin1String(PendingLines::kName),
                                         Qt::FindDirectChildrenOnly);
}

}  // namespace

void fillSourceView(QPlainTextEdit& view, const QString& text) {
    delete pendingOf(view);
    const qsizetype first = chunkEnd(text, 0, kFirstLines);
    view.document()->setUndoRedoEnabled(false);
    view.setPlainText(first == text.size() ? text : text.left(first));
    if (first < text.size())
        new PendingLines(view, text, first);
    else
        view.document()->setUndoRedoEnabled(true);
}

bool sourceViewFilling(const QPlainTextEdit& view) {
    const PendingLines* pending = pendingOf(view);
    return pending != nullptr && !pending->done();
}

}  // namespace z80::qt
