#include "tests/qt/window_fixture.h"

#include <QDragEnterEvent>
#include <QDropEvent>

namespace z80::test {

bool dropOn(QWidget* target, const QMimeData& data, Qt::DropActions offered,
            Qt::KeyboardModifiers held) {
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, held);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(at + QPoint(1, 1), offered, &data, Qt::LeftButton, held);
    QApplication::sendEvent(target, &move);
    QDropEvent dropped(at + QPoint(1, 1), offered, &data, Qt::NoButton, held);
    QApplication::sendEvent(target, &dropped);
    return dropped.isAccepted() && dropped.dropAction() == Qt::CopyAction;
}

}  // namespace z80::test
