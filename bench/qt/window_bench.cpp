// window_bench: prints how fast the Qt window shows large decoded texts, how long its event
// loop stops meanwhile, and how soon the window is on screen after the process starts.
// Figures, not a pass/fail test.
//
//   window_bench [--runs N]
//
// Runs on the display in DISPLAY (e.g. under xvfb-run), or offscreen when there is none.

#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/qt/main_window.h"
#include "app/qt/source_view.h"
#include "app/qt/source_view_fill.h"
#include "app/toolkit.h"
#include "app/window_layout.h"
#include "bench/source_generator.h"
#include "decode/source_decoder.h"
#include "decode/token_table.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long long nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// Notes the first paint of a widget after it was armed.
class PaintWatch : public QObject {
  public:
    bool painted = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// Lets Qt run until the widget has been painted once more.
void waitForPaint(QWidget* widget) {
    PaintWatch watch;
    widget->installEventFilter(&watch);
    widget->update();
    while (!watch.painted) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();  // the paint's flush to the screen
    widget->removeEventFilter(&watch);
}

// The sources shown: generated assembler, and a file with no zero byte, whose one record
// never ends, so that its whole text is one line.
struct Sample {
    const char* name;
    std::string source;
};

std::vector<Sample> samples() {
    std::vector<Sample> list;
    list.push_back({" 1 MiB source", z80::bench::generateSource(1u << 20)});
    list.push_back({"20 MiB source", z80::bench::generateSource(20u << 20)});
    std::string oneLine = z80::bench::generateSource(20'000'000);
    // The line number stays; every line end after it goes.
    oneLine.erase(std::remove(oneLine.begin() + 2, oneLine.end(), '\0'), oneLine.end());
    list.push_back({"20 MB one line", std::move(oneLine)});
    return list;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The longest time the event loop did not come back to a timer posted every 10 ms: what a
// click or a close request would have waited for at worst.
class LoopWatch {
  public:
    LoopWatch() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { note(); });
        timer_.start(10);
        last_ = Clock::now();
    }
    // The worst gap, the one still open included.
    double worst() {
        note();
        return worst_;
    }

  private:
    void note() {
        const Clock::time_point now = Clock::now();
        worst_ = std::max(worst_, std::chrono::duration<double, std::milli>(now - last_).count());
        last_ = now;
    }

    QTimer timer_;
    Clock::time_point last_;
    double worst_ = 0;
};

void benchShowingTexts(int runs) {
    z80::toolkit::createMainWindow();
    auto* view = static_cast<QPlainTextEdit*>(z80::qt::findControl(z80::layout::kSourceView));
    waitForPaint(view->viewport());
    for (const Sample& sample : samples()) {
        std::vector<double> decode, set, painted, whole, gap, copy;
        z80::DecodedText text;
        for (int run = 0; run < runs; ++run) {
            const Clock::time_point decodeStart = Clock::now();
            text = z80::decodeSourceBytes(sample.source, false).text;
            decode.push_back(millisecondsSince(decodeStart));
            z80::toolkit::setSourceText("");
            waitForPaint(view->viewport());
            LoopWatch loop;  // the text is set from within the loop, as the program does
            const Clock::time_point start = Clock::now();
            z80::toolkit::setSourceText(text);
            set.push_back(millisecondsSince(start));
            waitForPaint(view->viewport());
            painted.push_back(millisecondsSince(start));
            while (z80::qt::sourceViewFilling(*view)) QApplication::processEvents();
            whole.push_back(millisecondsSince(start));
            gap.push_back(loop.worst());
            // What Ctrl+A, Ctrl+C makes of the whole view (X11 takes it on Ctrl+A already).
            QTextCursor all(view->document());
            all.select(QTextCursor::Document);
            const Clock::time_point copyStart = Clock::now();
            const QString copied = z80::qt::selectedLines(all);
            copy.push_back(millisecondsSince(copyStart));
            if (copied.size() < static_cast<qsizetype>(text.size()) / 2) std::abort();
        }
        const double decoded = median(decode);
        std::printf(
            "%s, %.1f MB of text in %zu lines: decoded in %.1f ms; set %.1f ms, first paint "
            "%.1f ms, whole text in view %.1f ms (%.1f x the decode; aim 3 s at 20 MiB), "
            "loop stopped %.1f ms at most (aim under 100 ms); copying it all %.1f ms; median of "
            "%d\n",
            sample.name, static_cast<double>(text.size()) / 1e6,
            static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), decoded,
            median(set), median(painted), median(whole), median(whole) / decoded, median(gap),
            median(copy), runs);
        std::fflush(stdout);
    }
    z80::toolkit::destroyMainWindow();
}

// The child's side: start the toolkit, open the window, report when it is painted.
int runWindowChild(const char* programPath, long long spawnedAt) {
    if (!z80::toolkit::startToolkit(programPath)) return 1;
    z80::toolkit::createMainWindow();
    z80::buildTokenTable();
    waitForPaint(z80::qt::findControl(z80::layout::kMainWindow));
    std::printf("%lld\n", nowNanoseconds() - spawnedAt);
    z80::toolkit::destroyMainWindow();
    z80::toolkit::stopToolkit();
    return 0;
}

// Process start to window shown: a fresh process each time, timed from just before exec.
void benchWindowStart(const char* self, int runs) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        int out[2];
        if (pipe(out) != 0) return;
        const std::string spawnedAt = std::to_string(nowNanoseconds());
        const pid_t child = fork();
        if (child == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            execl(self, self, "--window-child", spawnedAt.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        char buffer[64] = {};
        const ssize_t got = read(out[0], buffer, sizeof buffer - 1);
        close(out[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (got > 0) times.push_back(std::atof(buffer) / 1e6);
    }
    if (times.empty()) return;
    std::printf(
        "process start to window shown: %7.1f ms (median of %zu, fastest %.1f; aim 150 ms)\n",
        median(times), times.size(), *std::min_element(times.begin(), times.end()));
}

}  // namespace

int main(int argc, char** argv) {
    const bool haveDisplay = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY");
    if (!haveDisplay) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc == 3 && std::string(argv[1]) == "--window-child")
        return runWindowChild(argv[0], std::atoll(argv[2]));
    int runs = 5;
    if (argc == 3 && std::string(argv[1]) == "--runs") runs = std::max(1, std::atoi(argv[2]));

    std::printf("window_bench on the %s platform\n", haveDisplay ? "display's" : "offscreen");
    benchWindowStart("/proc/self/exe", runs);
    if (!z80::toolkit::startToolkit(argv[0])) return 1;
    benchShowingTexts(runs);
    z80::toolkit::stopToolkit();
    return 0;
}
