#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <string>

#include "app/event_queue.h"
#include "app/qt/main_window.h"
#include "app/qt/source_view_fill.h"
#include "app/toolkit.h"
#include "app/window_layout.h"

namespace z80::test {

// Opens the program's window for each test and closes it afterwards, with an empty queue.
class WindowTest : public testing::Test {
  protected:
    void SetUp() override {
        clearEventQueue();
        toolkit::createMainWindow();
        settle();
    }
    void TearDown() override {
        toolkit::stopDragDropService();
        toolkit::destroyMainWindow();
        clearEventQueue();
        settle();
    }

    static void settle() { QApplication::processEvents(); }
    // Lets the loop run until the last text is wholly in SourceView.
    static void waitUntilFilled() {
        while (qt::sourceViewFilling(*sourceView())) QApplication::processEvents();
    }

    static QWidget* window() { return qt::findControl(layout::kMainWindow); }
    static QPlainTextEdit* sourceView() {
        return static_cast<QPlainTextEdit*>(qt::findControl(layout::kSourceView));
    }
    static QWidget* viewport() { return sourceView()->viewport(); }
    // The lines SourceView shows, top to bottom, as its layout has them.
    static QStringList shownLines();
    // Where the shown line `line` starts in the document.
    static int lineStart(int line);

    static QCheckBox* box(int controlNumber) {
        return static_cast<QCheckBox*>(qt::findControl(controlNumber));
    }
};

// What a drag source offers: files as a URL list (with the text/plain file managers add),
// or text alone.
inline std::unique_ptr<QMimeData> filesData(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    data->setText(paths.join(QLatin1Char('\n')));
    return data;
}

// A URL list byte for byte as a drag source sends it, whatever its names' encoding.
inline std::unique_ptr<QMimeData> uriListData(const std::string& list) {
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/uri-list"),
                  QByteArray(list.data(), static_cast<qsizetype>(list.size())));
    return data;
}

inline std::unique_ptr<QMimeData> textData(const QString& text) {
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
}

// Drops data on SourceView the way Qt delivers a drag to it: enter, a move, then the drop.
// True when the drop was taken with the copy action.
bool dropOn(QWidget* target, const QMimeData& data,
            Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction,
            Qt::KeyboardModifiers held = Qt::NoModifier);

}  // namespace z80::test

// Failures show texts as text, the first few hundred characters of them.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.left(300).toStdString() << (text.size() > 300 ? "\"..." : "\"");
}
