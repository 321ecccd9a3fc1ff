// drag_source: a small window that starts a real drag (XDND on X11) when the mouse is
// pressed on it, so that tests can drop files or text onto another program's window.
//
//   drag_source [--at X,Y] [--size WxH] [--actions copy,move,link] [--timeout SECONDS]
//               (--files PATH... | --text TEXT)
//
// Once its window is on screen it prints "ready X Y W H" (the window's place on screen),
// and "dragging" when the press has started the drag. When the drag ends it prints the action the
// drop target answered: copy, move, link or none, and exits with 0. It exits with 3 when no drag
// came within the timeout (default 60 s), and with 2 for a usage error. The window bypasses the
// window manager, so it appears exactly where asked and takes no focus. After a drop it stays until
// the target has fetched the dropped data (5 s at most): an XDND target fetches it after the drop.

#include <QApplication>
#include <QDateTime>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <memory>

namespace {

constexpr qint64 kServeMilliseconds = 5000;

struct Options {
    QPoint at{20, 20};
    QSize size{120, 60};
    Qt::DropActions actions = Qt::CopyAction;
    int timeoutSeconds = 60;
    QStringList files;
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

bool parseActions(const QString& list, Qt::DropActions& actions) {
    actions = Qt::IgnoreAction;
    for (const QString& name : list.split(QLatin1Char(','))) {
        if (name == QLatin1String("copy"))
            actions |= Qt::CopyAction;
        else if (name == QLatin1String("move"))
            actions |= Qt::MoveAction;
        else if (name == QLatin1String("link"))
            actions |= Qt::LinkAction;
        else
            return false;
    }
    return true;
}

bool parse(const QStringList& args, Options& options) {
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--at") && hasValue) {
            const QStringList xy = args[++i].split(QLatin1Char(','));
            if (xy.size() != 2) return false;
            options.at = {xy[0].toInt(), xy[1].toInt()};
        } else if (arg == QLatin1String("--size") && hasValue) {
            const QStringList wh = args[++i].split(QLatin1Char('x'));
            if (wh.size() != 2) return false;
            options.size = {wh[0].toInt(), wh[1].toInt()};
        } else if (arg == QLatin1String("--actions") && hasValue) {
            if (!parseActions(args[++i], options.actions)) return false;
        } else if (arg == QLatin1String("--timeout") && hasValue) {
            options.timeoutSeconds = args[++i].toInt();
        } else if (arg == QLatin1String("--text") && hasValue) {
            options.text = args[++i];
            options.hasText = true;
        } else if (arg == QLatin1String("--files")) {
            while (i + 1 < args.size()) options.files.append(args[++i]);
        } else {
            return false;
        }
    }
    return options.hasText != !options.files.isEmpty();
}

// The drag's data, noting when the drop target fetches it: with XDND the target fetches
// the data only after the drop, while QDrag::exec has already returned.
class DragData : public QMimeData {
  public:
    mutable bool fetched = false;

  protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override {
        fetched = true;
        return QMimeData::retrieveData(format, type);
    }
};

std::unique_ptr<DragData> dragData(const Options& options) {
    auto data = std::make_unique<DragData>();
    if (options.hasText) {
        data->setText(options.text);
        return data;
    }
    // As file managers offer it: the URL list, with the paths as text beside it.
    QList<QUrl> urls;
    QStringList paths;
    for (const QString& file : options.files) {
        const QString path = QFileInfo(file).absoluteFilePath();
        urls.append(QUrl::fromLocalFile(path));
        paths.append(path);
    }
    data->setUrls(urls);
    data->setText(paths.join(QLatin1Char('\n')));
    return data;
}

class DragSourceWindow : public QWidget {
  public:
    explicit DragSourceWindow(const Options& options)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                               Qt::WindowStaysOnTopHint),
          options_(options) {
        setGeometry(QRect(options.at, options.size));
    }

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
        auto* drag = new QDrag(this);
        DragData* offered = dragData(options_).release();
        drag->setMimeData(offered);
        const Qt::DropAction preferred = options_.actions & Qt::CopyAction   ? Qt::CopyAction
                                         : options_.actions & Qt::MoveAction ? Qt::MoveAction
                                                                             : Qt::LinkAction;
        std::puts("dragging");
        std::fflush(stdout);
        const Qt::DropAction result = drag->exec(options_.actions, preferred);
        std::printf("%s\n", nameOf(result));
        std::fflush(stdout);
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
    bool announced_ = false;
    bool dragging_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));
    Options options;
    if (!parse(args, options)) {
        std::fputs(
            "usage: drag_source [--at X,Y] [--size WxH] [--actions copy,move,link] "
            "[--timeout SECONDS] (--files PATH... | --text TEXT)\n",
            stderr);
        return 2;
    }
    QApplication application(argc, argv);
    DragSourceWindow window(options);
    window.show();
    QTimer::singleShot(options.timeoutSeconds * 1000, [] {
        std::puts("timeout");
        std::fflush(stdout);
        QCoreApplication::exit(3);
    });
    return application.exec();
}
