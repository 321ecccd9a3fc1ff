#include <QAbstractScrollArea>
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/qt/main_window.h"
#include "app/toolkit.h"
#include "app/window_layout.h"

// Qt's services: the application object, its event dispatch and its drag and drop, which
// starts and ends with the application.

namespace z80::toolkit {
namespace {

constexpr const char* kNoDesktop =
    "z80recode: no desktop to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set). "
    "Run it from a desktop session, or with a virtual display: xvfb-run z80recode\n";
constexpr const char* kNoWindow =
    "z80recode: cannot open a window on this desktop. Run it from a desktop session, or "
    "with a virtual display: xvfb-run z80recode\n";

std::unique_ptr<QApplication> application;
int argumentCount = 1;
char* arguments[] = {nullptr, nullptr};

bool platformGiven() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

bool desktopNamed() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QtMessageHandler usualHandler = nullptr;

// Qt ends the process when it cannot reach the display it was given; say why plainly.
void reportFailedStart(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (usualHandler != nullptr) usualHandler(type, context, message);
        return;
    }
    std::fputs(qPrintable(message + QLatin1Char('\n')), stderr);
    std::fputs(kNoWindow, stderr);
    std::_Exit(1);
}

}  // namespace

bool startToolkit(const char* programPath) {
    if (QApplication::instance() != nullptr) return true;  // a test's own application
    if (!platformGiven() && !desktopNamed()) {
        std::fputs(kNoDesktop, stderr);
        return false;
    }
    // Qt is given no arguments of the user's: the program takes none.
    static std::string name = programPath != nullptr ? programPath : "z80recode";
    arguments[0] = name.data();
    usualHandler = qInstallMessageHandler(reportFailedStart);
    application = std::make_unique<QApplication>(argumentCount, arguments);
    qInstallMessageHandler(usualHandler);
    // The desktop entry's name: docks group the window with its launcher and show its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(Z80_APP_ID));
    return true;
}

void waitForMessages() {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

std::string readDroppedFileList(const std::string& dropData) {
    return dropData;  // the drop handler queues the joined list itself
}

void stopDragDropService() {
    // Qt's drag and drop ends with the application; from here on SourceView takes no drops.
    QWidget* view = qt::findControl(layout::kSourceView);
    if (view == nullptr) return;
    view->setAcceptDrops(false);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(view))
        area->viewport()->setAcceptDrops(false);
}

void stopToolkit() {
    application.reset();
}

}  // namespace z80::toolkit
