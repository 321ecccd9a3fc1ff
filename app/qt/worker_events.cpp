#include <QCoreApplication>
#include <QMetaObject>

#include "app/event_queue.h"
#include "app/toolkit.h"

// Events from a decode's own thread: Qt's posted calls are safe from any thread, and the
// event dispatch's wait returns for them as for any message of the window system.

namespace z80::toolkit {

void queueEventFromOtherThread(EventKind kind) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return;
    QMetaObject::invokeMethod(
        application, [kind] { queueEvent(kind); }, Qt::QueuedConnection);
}

}  // namespace z80::toolkit
