// The main line's table on the Qt window: real widgets, Qt's own drag events on SourceView.

#include <QFile>
#include <QTest>
#include <QTextCursor>

#include "app/qt/source_view.h"
#include "tests/app/main_line_driver.h"
#include "tests/qt/window_fixture.h"

namespace z80::test {
namespace {

QPlainTextEdit* sourceView() {
    return static_cast<QPlainTextEdit*>(qt::findControl(layout::kSourceView));
}

class QtDriver final : public MainLineDriver {
  public:
    void openWindow() override {
        // One pass of the event loop delivers what creating the window posted, so a test starts
        // with the window settled.
        toolkit::createMainWindow();
        QApplication::processEvents();
    }
    void closeWindow() override {
        // The drag service stops while the window still stands; the events handled last finish
        // what the teardown posted.
        toolkit::stopDragDropService();
        toolkit::destroyMainWindow();
        QApplication::processEvents();
    }
    void clickBox(int controlNumber) override {
        QTest::mouseClick(qt::findControl(controlNumber), Qt::LeftButton);
    }
    // Each path's bytes are decoded as a file name, put into a URL list and sent as enter, move
    // and drop to the viewport. True means that the drop was taken with the copy action.
    bool dropFiles(const std::vector<std::string>& paths) override {
        QStringList names;
        for (const std::string& path : paths)
            names.append(QFile::decodeName(QByteArray::fromStdString(path)));
        return dropOn(sourceView()->viewport(), *filesData(names));
    }
    void typeIntoSourceView(const std::string& letters) override {
        sourceView()->setFocus();
        // The letters go in before the text already shown, wherever the caret stood.
        sourceView()->moveCursor(QTextCursor::Start);
        QTest::keyClicks(sourceView(), QString::fromLatin1(letters));
    }
    // This sends Qt's close event and leaves the answer to the program, while closeWindow() tears
    // the window down itself.
    void requestClose() override { qt::findControl(layout::kMainWindow)->close(); }
    std::string shownText() override {
        while (qt::sourceViewFilling(*sourceView())) QApplication::processEvents();
        // As a user copies it: a line cut into blocks comes whole.
        QTextCursor all(sourceView()->document());
        all.select(QTextCursor::Document);
        return qt::selectedLines(all).toLatin1().toStdString();
    }
    bool windowShown() override {
        // The lookup may give null, which counts as not shown.
        const QWidget* window = qt::findControl(layout::kMainWindow);
        return window != nullptr && window->isVisible();
    }
};

}  // namespace

MainLineDriver& mainLineDriver() {
    static QtDriver driver;
    return driver;
}

}  // namespace z80::test
