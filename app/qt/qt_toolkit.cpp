#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "app/event_queue.h"
#include "app/qt/file_drop_handler.h"
#include "app/qt/main_window.h"
#include "app/qt/source_view_fill.h"
#include "app/toolkit.h"
#include "app/window_layout.h"

// The toolkit seam on Qt 6 Widgets: the application object, its event dispatch and its drag
// and drop, which starts and ends with the application; the window and its controls; what
// other threads post to the window's.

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

void createMainWindow() {
    qt::openMainWindow();
    enableFileDrop(layout::kSourceView, DropFormat::FileList, drop::kCopy);
}

int getBoxState(int controlNumber) {
    if (controlNumber != layout::kLineNumbersBox && controlNumber != layout::kAutoSaveBox) return 0;
    const auto* box = static_cast<QCheckBox*>(qt::findControl(controlNumber));
    return box != nullptr && box->isChecked() ? 1 : 0;
}

void setSourceText(const DecodedText& text) {
    setSourceText(DecodedText(text));
}

void setSourceText(DecodedText&& text) {
    auto* view = static_cast<QPlainTextEdit*>(qt::findControl(layout::kSourceView));
    if (view == nullptr) return;
    view->horizontalScrollBar()->setValue(0);
    // The text is 8-bit and shown through Latin-1; CR LF becomes one line break.
    qt::fillSourceView(*view, std::move(text));
    view->moveCursor(QTextCursor::Start);
    view->horizontalScrollBar()->setValue(0);
    view->verticalScrollBar()->setValue(0);
}

// Qt's document holds 64 MiB of text, or 2^21 short lines, in some 0.3 GB, and takes it in
// within a few seconds; far below the 2^31 characters past which its layout crashes.
// (`xvfb-run -a build/linux/bench/qt/window_bench` measures the memory of a huge drop.)
ViewLimits sourceViewLimits() {
    return {std::size_t(64) << 20, std::size_t(1) << 21};
}

void enableFileDrop(int controlNumber, DropFormat format, unsigned actions) {
    QWidget* control = qt::findControl(controlNumber);
    if (control == nullptr || control == qt::findControl(layout::kMainWindow)) return;
    if (format != DropFormat::FileList) return;
    qt::installFileDropHandler(*control, actions);
}

void waitForMessages() {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Qt's posted calls are safe from any thread, and the event dispatch's wait returns for them
// as for any message of the window system.
void queueEventFromOtherThread(EventKind kind) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return;
    QMetaObject::invokeMethod(
        application, [kind] { queueEvent(kind); }, Qt::QueuedConnection);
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

void destroyMainWindow() {
    qt::closeMainWindow();
}

void stopToolkit() {
    application.reset();
}

}  // namespace z80::toolkit
