#include "app/qt/main_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "app/event_queue.h"
#include "app/focus_order.h"
#include "app/qt/centred_check_box.h"
#include "app/qt/control_font.h"
#include "app/qt/source_view.h"
#include "app/window_layout.h"

namespace z80::qt {
namespace {

// The Windows program's rich edit control sets a tab stop every half inch, 48 pixels at
// the standard scale; listings are laid out in tab columns, so both must read alike.
constexpr qreal kTabStopDistance = 48;

QRect toQRect(const layout::Rect& r) {
    return {r.x, r.y, r.width, r.height};
}

// The frame the window manager has put around the window: none before it is first shown.
QMargins frameOf(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
}

// Places the window's frame by the centring rule, the client area inside it.
void centreOnPrimaryScreen(QWidget& window) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QMargins frame = frameOf(window);
    const QRect client = toQRect(layout::kClientArea);
    const layout::Point origin = layout::centredOrigin(
        screen.width(), screen.height(), client.width() + frame.left() + frame.right(),
        client.height() + frame.top() + frame.bottom());
    window.setGeometry(screen.x() + origin.x + frame.left(), screen.y() + origin.y + frame.top(),
                       client.width(), client.height());
}

class MainWindow : public QWidget {
  public:
    MainWindow()
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {}

  protected:
    // The window stays; the loop decides what a close request does.
    void closeEvent(QCloseEvent* event) override {
        queueEvent(EventKind::CloseRequested);
        event->ignore();
    }

    // The window's own Tab order replaces Qt's focus chain.
    bool focusNextPrevChild(bool next) override {
        moveFocus(next);
        return true;
    }

    // The frame is known only once the window manager has put one around the shown window,
    // and no event says so; the platform window learns of it from the window system, so
    // each event looks for it until it is there.
    bool event(QEvent* event) override {
        if (!centredInFrame_ && isVisible() && !frameOf(*this).isNull()) {
            centredInFrame_ = true;
            centreOnPrimaryScreen(*this);
        }
        return QWidget::event(event);
    }

  private:
    bool centredInFrame_ = false;
};

// Shift+Tab leaves SourceView, whereas its own handling would insert a tab.
class SourceViewKeys : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const auto held = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
            if (key->key() == Qt::Key_Backtab && held == Qt::NoModifier) {
                moveFocus(false);
                return true;
            }
            if (key->key() == Qt::Key_Tab && held == Qt::ControlModifier) {
                moveFocus(true);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// To assistive technologies a top-level QWidget is a mere client area (AT-SPI's "filler");
// MainWindow is the application's window, a frame.
QAccessibleInterface* accessibleMainWindow(const QString&, QObject* object) {
    auto* window = dynamic_cast<MainWindow*>(object);
    return window != nullptr ? new QAccessibleWidget(window, QAccessible::Window) : nullptr;
}

struct Controls {
    MainWindow* window = nullptr;
    QPlainTextEdit* sourceView = nullptr;
    QCheckBox* lineNumbersBox = nullptr;
    QCheckBox* autoSaveBox = nullptr;
};
Controls controls;

QCheckBox* createBox(QWidget* parent, const char* name, const char* text,
                     const layout::Rect& rect) {
    auto* box = new CentredCheckBox(QString::fromLatin1(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(toQRect(rect));
    box->setFocusPolicy(Qt::ClickFocus);
    box->show();
    return box;
}

QPlainTextEdit* createSourceView(QWidget* parent) {
    auto* view = new SourceView(parent);
    view->setObjectName(QStringLiteral("SourceView"));
    view->setAccessibleName(QString::fromLatin1(layout::kSourceViewName));
    view->setGeometry(toQRect(layout::kSourceViewRect));
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setTabChangesFocus(false);
    view->setTabStopDistance(kTabStopDistance);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    view->setMaximumBlockCount(0);
    // Tab stops are the window's business, and none has the focus at start: with Qt's own
    // tab focus the first control would take it when the window is activated.
    view->setFocusPolicy(Qt::ClickFocus);
    view->installEventFilter(new SourceViewKeys(view));
    QPalette palette = view->palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    view->setPalette(palette);  // the selection stays visible without the focus
    view->show();
    return view;
}

QList<QWidget*> tabStops() {
    QList<QWidget*> stops;
    for (QWidget* w : {static_cast<QWidget*>(controls.sourceView),
                       static_cast<QWidget*>(controls.lineNumbersBox),
                       static_cast<QWidget*>(controls.autoSaveBox)})
        if (w != nullptr && w->isEnabled() && w->isVisible()) stops.append(w);
    return stops;
}

}  // namespace

QWidget* findControl(int controlNumber) {
    switch (controlNumber) {
        case layout::kMainWindow:
            return controls.window;
        case layout::kSourceView:
            return controls.sourceView;
        case layout::kLineNumbersBox:
            return controls.lineNumbersBox;
        case layout::kAutoSaveBox:
            return controls.autoSaveBox;
        default:
            return nullptr;
    }
}

void moveFocus(bool forward) {
    const QList<QWidget*> stops = tabStops();
    if (stops.isEmpty()) return;
    const QWidget* focused = QApplication::focusWidget();
    std::size_t at = focus::kNone;
    for (qsizetype i = 0; i < stops.size(); ++i)
        if (focused != nullptr && (stops[i] == focused || stops[i]->isAncestorOf(focused)))
            at = static_cast<std::size_t>(i);
    const auto next = static_cast<qsizetype>(
        focus::nextTabStop(static_cast<std::size_t>(stops.size()), at, forward));
    stops[next]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void openMainWindow() {
    QAccessible::installFactory(accessibleMainWindow);
    auto* window = new MainWindow;
    controls.window = window;
    window->setObjectName(QStringLiteral("MainWindow"));
    window->setWindowTitle(QString::fromLatin1(layout::kCaption));
    QIcon icon;
    icon.addFile(QStringLiteral(":/icon/z80recode-16.png"));
    icon.addFile(QStringLiteral(":/icon/z80recode-32.png"));
    window->setWindowIcon(icon);
    window->setFont(fontFittingCheckBoxes(
        QApplication::font(),
        {QString::fromLatin1(layout::kLineNumbersText), QString::fromLatin1(layout::kAutoSaveText)},
        layout::kLineNumbersBoxRect.width));
    window->setFixedSize(layout::kClientArea.width, layout::kClientArea.height);
    centreOnPrimaryScreen(*window);
    window->show();
    window->raise();
    window->activateWindow();

    controls.sourceView = createSourceView(window);
    controls.lineNumbersBox =
        createBox(window, "LineNumbersBox", layout::kLineNumbersText, layout::kLineNumbersBoxRect);
    controls.autoSaveBox =
        createBox(window, "AutoSaveBox", layout::kAutoSaveText, layout::kAutoSaveBoxRect);
}

void closeMainWindow() {
    delete controls.window;
    controls = {};
    QAccessible::removeFactory(accessibleMainWindow);
}

}  // namespace z80::qt
