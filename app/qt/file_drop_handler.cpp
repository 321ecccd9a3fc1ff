/*
 * Turns Qt's drag events into a copy-or-none answer and, on a drop, into one queued FilesDropped
 * event. Drag enter reads the URL list once and keeps the verdict in accepted_; each later move
 * and the drop are answered from that verdict and the actions the event then offers. Leave and
 * drop clear it, so a verdict lasts for one drag.
 */
#include "app/qt/file_drop_handler.h"

#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QMimeData>
#include <QSysInfo>

#include "app/drop_rules.h"
#include "app/event_queue.h"
#include "app/uri_list.h"

namespace z80::qt {
namespace {

// Translates Qt's action flags bit by bit, so that callers can mask the result with
// allowedActions_: copy and move offered with only copy allowed leaves kCopy.
unsigned effectsOf(Qt::DropActions actions) {
    unsigned effects = drop::kNone;
    if (actions & Qt::CopyAction) effects |= drop::kCopy;
    if (actions & Qt::MoveAction) effects |= drop::kMove;
    if (actions & Qt::LinkAction) effects |= drop::kLink;
    return effects;
}

}  // namespace

std::vector<std::string> localFilePaths(const QMimeData& data) {
    // File managers offer text/plain beside the URLs; only the URL list decides. It is read
    // as the bytes the source sent: QUrl would take the names through UTF-8.
    const QByteArray list = data.data(QStringLiteral("text/uri-list"));
    // The view borrows the bytes of list, which must therefore live until the call returns.
    return drop::localPathsOfUriList(
        std::string_view(list.constData(), static_cast<std::size_t>(list.size())),
        QSysInfo::machineHostName().toStdString());
}

FileDropHandler::FileDropHandler(QObject* parent, unsigned allowedActions)
    : QObject(parent), allowedActions_(allowedActions) {}

// Reads accepted_ but never sets it, so drag enter must store its verdict before calling this.
unsigned FileDropHandler::answer(QDropEvent* event) const {
    // Held keys only change the source's proposal; the answer stays copy or none.
    const unsigned effect =
        drop::effectFor(accepted_, effectsOf(event->possibleActions()) & allowedActions_);
    if (effect == drop::kCopy) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    }
    return effect;
}

bool FileDropHandler::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter: {
            auto* enter = static_cast<QDragEnterEvent*>(event);
            const bool offersFiles = !localFilePaths(*enter->mimeData()).empty();
            accepted_ = drop::acceptsDrag(offersFiles,
                                          effectsOf(enter->possibleActions()) & allowedActions_);
            answer(enter);
            return true;
        }
        case QEvent::DragMove:
            answer(static_cast<QDragMoveEvent*>(event));
            return true;
        case QEvent::DragLeave:
            accepted_ = false;
            return true;
        case QEvent::Drop: {
            auto* dropped = static_cast<QDropEvent*>(event);
            if (answer(dropped) == drop::kCopy) {
                // The paths are read afresh from the drop's own data, as drag enter kept only a
                // yes or no.
                std::vector<std::string> paths = localFilePaths(*dropped->mimeData());
                // answer() has already accepted the copy; with no path to queue, that acceptance
                // is withdrawn.
                if (paths.empty()) {
                    dropped->setDropAction(Qt::IgnoreAction);
                    dropped->ignore();
                } else {
                    queueEvent(EventKind::FilesDropped, drop::joinDroppedPaths(paths));
                }
            }
            accepted_ = false;
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
    }
}

void installFileDropHandler(QWidget& control, unsigned allowedActions) {
    // The control is the handler's parent and deletes it. One handler filters both control and
    // viewport, so they share accepted_.
    auto* handler = new FileDropHandler(&control, allowedActions);
    // Drags over the text go to a scroll area's viewport, over its scroll bars to the area.
    control.setAcceptDrops(true);
    control.installEventFilter(handler);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(&control)) {
        area->viewport()->setAcceptDrops(true);
        area->viewport()->installEventFilter(handler);
    }
}

}  // namespace z80::qt
