// drag_source: a small window that starts a real drag (XDND on X11) when the mouse is
// pressed on it, so that tests can drop files or text onto another program's window.
//
//   drag_source [--at X,Y] [--size WxH] [--actions copy,move,link] [--timeout SECONDS]
//               [--while PID] (--files PATH... | --uri-list LIST | --text TEXT)
//
// --files offers the paths as file managers do, as file: URLs of their exact bytes, so that
// a name need not be valid in any encoding; --uri-list offers LIST itself as the URL list.
// Once its window is on screen it prints "ready X Y W H" (the window's place on screen),
// and "dragging" when the press has started the drag; during the drag, "status N" each time a
// drop target has answered where the pointer is (XdndStatus, the Nth), so that a test drops only
// once the target has answered. When the drag ends it prints the action the drop target
// answered: copy, move, link or none, and exits with 0. Each time the target fetches the
// dragged data it prints "fetched": the answer comes before the fetch, and the next drag takes
// the drag selection over, so a test drags again only after it. It exits with 3 when no drag
// came within the timeout (default 60 s), and with 2 for a usage error. The window bypasses the
// window manager, so it appears exactly where asked and takes no focus. After a drop it stays until
// the target has fetched the dropped data (5 s at most): an XDND target fetches it after the drop.
// With --while PID it stays after any drag, dropped or not, until process PID (the drop target)
// has ended: a target that is busy answers late, and may still read the drag's list of types
// from this window or answer to it after the drag has ended here (a Wine program that finds the
// window gone then dies of BadWindow).

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDateTime>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

constexpr qint64 kServeMilliseconds = 5000;

struct Options {
    QPoint at{20, 20};
    QSize size{120, 60};
    Qt::DropActions actions = Qt::CopyAction;
    int timeoutSeconds = 60;
    qint64 whilePid = 0;   // stay after the drag until this process has ended
    QByteArrayList files;  // as given: a file name is bytes
    QByteArray uriList;
    bool hasUriList = false;
    QString text;
    bool hasText = false;
};

const char* nameOf(Qt::DropAction action) {
    switch (action) {
        case Qt::CopyAction:
            return "copy";
        case Qt::MoveAction:
            return "move";
        case Qt::LinkAction:
            return "link";
        default:
            return "none";
    }
}

bool parseActions(const QByteArray& list, Qt::DropActions& actions) {
    actions = Qt::IgnoreAction;
    for (const QByteArray& name : list.split(',')) {
        if (name == "copy")
            actions |= Qt::CopyAction;
        else if (name == "move")
            actions |= Qt::MoveAction;
        else if (name == "link")
            actions |= Qt::LinkAction;
        else
            return false;
    }
    return true;
}

bool parse(const QByteArrayList& args, Options& options) {
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QByteArray& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--at" && hasValue) {
            const QByteArrayList xy = args[++i].split(',');
            if (xy.size() != 2) return false;
            options.at = {xy[0].toInt(), xy[1].toInt()};
        } else if (arg == "--size" && hasValue) {
            const QByteArrayList wh = args[++i].split('x');
            if (wh.size() != 2) return false;
            options.size = {wh[0].toInt(), wh[1].toInt()};
        } else if (arg == "--actions" && hasValue) {
            if (!parseActions(args[++i], options.actions)) return false;
        } else if (arg == "--timeout" && hasValue) {
            options.timeoutSeconds = args[++i].toInt();
        } else if (arg == "--while" && hasValue) {
            options.whilePid = args[++i].toLongLong();
            if (options.whilePid <= 0) return false;
        } else if (arg == "--text" && hasValue) {
            options.text = QString::fromLocal8Bit(args[++i]);
            options.hasText = true;
        } else if (arg == "--uri-list" && hasValue) {
            options.uriList = args[++i];
            options.hasUriList = true;
        } else if (arg == "--files") {
            while (i + 1 < args.size()) options.files.append(args[++i]);
        } else {
            return false;
        }
    }
    return int{options.hasText} + int{options.hasUriList} + int{!options.files.isEmpty()} == 1;
}

// The file: URL of a path, every byte but the unreserved ones and '/' escaped.
QByteArray fileUrlOf(const QByteArray& path) {
    QByteArray url = "file://";
    for (const char c : path) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~' || c == '/';
        if (unreserved)
            url += c;
        else
            url += '%' + QByteArray(1, c).toHex().toUpper();
    }
    return url;
}

// The drag's data, noting when the drop target fetches it: with XDND the target fetches
// the data only after the drop, while QDrag::exec has already returned.
class DragData : public QMimeData {
  public:
    mutable bool fetched = false;

  protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override {
        fetched = true;
        std::puts("fetched");
        std::fflush(stdout);
        return QMimeData::retrieveData(format, type);
    }
};

std::unique_ptr<DragData> dragData(const Options& options) {
    auto data = std::make_unique<DragData>();
    if (options.hasText) {
        data->setText(options.text);
        return data;
    }
    const QString uriListFormat = QStringLiteral("text/uri-list");
    if (options.hasUriList) {
        data->setData(uriListFormat, options.uriList);
        return data;
    }
    // As file managers offer it: the URL list, with the paths as text beside it.
    QByteArray urls;
    QByteArrayList paths;
    for (const QByteArray& file : options.files) {
        const std::string absolute = std::filesystem::absolute(file.toStdString()).native();
        const QByteArray path(absolute.data(), static_cast<qsizetype>(absolute.size()));
        urls += fileUrlOf(path) + "\r\n";
        paths.append(path);
    }
    data->setData(uriListFormat, urls);
    data->setText(QString::fromLocal8Bit(paths.join('\n')));
    return data;
}

// During a drag the only client messages this window gets are a drop target's XdndStatus
// answers (it bypasses the window manager, which would send others), and XdndFinished once
// the drag has ended. Each answer is counted and printed, with whether the target takes the
// drop there (the second word's low bit).
class TargetAnswers : public QAbstractNativeEventFilter {
  public:
    bool dragging = false;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        constexpr std::uint8_t kClientMessage = 33;
        if (!dragging || eventType != "xcb_generic_event_t") return false;
        const auto* bytes = static_cast<const std::uint8_t*>(message);
        if ((bytes[0] & 0x7f) != kClientMessage || bytes[1] != 32) return false;
        std::uint32_t flags = 0;
        std::memcpy(&flags, bytes + 16, sizeof flags);
        std::printf("status %d %s\n", ++answers_, flags & 1 ? "accept" : "refuse");
        std::fflush(stdout);
        return false;
    }

  private:
    int answers_ = 0;
};

class DragSourceWindow : public QWidget {
  public:
    DragSourceWindow(const Options& options, TargetAnswers& answers)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                               Qt::WindowStaysOnTopHint),
          options_(options),
          answers_(answers) {
        setGeometry(QRect(options.at, options.size));
    }

    // The timer that ends the wait for a drag: stopped once one has begun.
    QTimer noDrag;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(),
                         options_.hasText ? QColor(0x80, 0x40, 0xc0) : QColor(0x20, 0x90, 0x40));
        painter.setPen(Qt::white);
        painter.drawText(
            rect(), Qt::AlignCenter,
            options_.hasText ? QStringLiteral("drag text") : QStringLiteral("drag files"));
        if (!announced_) {
            announced_ = true;
            const QRect onScreen(mapToGlobal(QPoint(0, 0)), size());
            std::printf("ready %d %d %d %d\n", onScreen.x(), onScreen.y(), onScreen.width(),
                        onScreen.height());
            std::fflush(stdout);
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || dragging_) return;
        dragging_ = true;
        noDrag.stop();
        auto* drag = new QDrag(this);
        DragData* offered = dragData(options_).release();
        drag->setMimeData(offered);
        const Qt::DropAction preferred = options_.actions & Qt::CopyAction   ? Qt::CopyAction
                                         : options_.actions & Qt::MoveAction ? Qt::MoveAction
                                                                             : Qt::LinkAction;
        std::puts("dragging");
        std::fflush(stdout);
        answers_.dragging = true;
        const Qt::DropAction result = drag->exec(options_.actions, preferred);
        answers_.dragging = false;
        std::printf("%s\n", nameOf(result));
        std::fflush(stdout);
        if (options_.whilePid > 0) {
            auto* poll = new QTimer(this);
            QObject::connect(poll, &QTimer::timeout, [pid = options_.whilePid] {
                if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                    QCoreApplication::exit(0);
            });
            poll->start(100);
            return;
        }
        if (result == Qt::IgnoreAction) {
            QCoreApplication::exit(0);
            return;
        }
        // Serve the data until the target has fetched it, for a few seconds at most.
        offered->fetched = false;
        auto* poll = new QTimer(this);
        QObject::connect(poll, &QTimer::timeout,
                         [offered, poll, started = QDateTime::currentMSecsSinceEpoch()] {
                             const qint64 waited = QDateTime::currentMSecsSinceEpoch() - started;
                             if (offered->fetched || waited > kServeMilliseconds) {
                                 poll->stop();
                                 // Further fetches of the same drop (other formats) follow at once.
                                 QTimer::singleShot(300, [] { QCoreApplication::exit(0); });
                             }
                         });
        poll->start(20);
    }

  private:
    Options options_;
    TargetAnswers& answers_;
    bool announced_ = false;
    bool dragging_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QByteArrayList args;
    for (int i = 0; i < argc; ++i) args.append(QByteArray(argv[i]));
    Options options;
    if (!parse(args, options)) {
        std::fputs(
            "usage: drag_source [--at X,Y] [--size WxH] [--actions copy,move,link] "
            "[--timeout SECONDS] [--while PID] (--files PATH... | --uri-list LIST | --text TEXT)\n",
            stderr);
        return 2;
    }
    QApplication application(argc, argv);
    TargetAnswers answers;
    application.installNativeEventFilter(&answers);
    DragSourceWindow window(options, answers);
    window.show();
    window.noDrag.setSingleShot(true);
    QObject::connect(&window.noDrag, &QTimer::timeout, [] {
        std::puts("timeout");
        std::fflush(stdout);
        QCoreApplication::exit(3);
    });
    window.noDrag.start(options.timeoutSeconds * 1000);
    return application.exec();
}
