// window_bench: prints how fast the Qt window shows large decoded texts, how long its event
// loop stops meanwhile, and how soon the window is on screen after the process starts.
// Figures, not a pass/fail test.
//
//   window_bench [--runs N] [--no-huge | --huge-only] [--huge-runs N] [--baseline OTHER]
//
// Then, each in a process of its own, the program's main line given what a mistaken drop
// gives (a 335 MB source of INCBIN lines, a 2 GiB sparse file) with AutoSave ticked: the
// time to the first lines shown and to the save done, beside the converter's way of saving
// the same file (decoded and saved in one pass, no window), the longest time the loop did
// not answer, and the peak resident memory beside that of the window before the drop;
// --huge-runs times each. --huge-only leaves out the rest. --baseline runs another build of
// this bench (of an older commit, built in a worktree of its own) on each huge file first,
// each time, and prints how many times as fast this build's window is.
//
// Runs on the display in DISPLAY (e.g. under xvfb-run), or offscreen when there is none.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/main_line.h"
#include "app/qt/main_window.h"
#include "app/qt/source_view.h"
#include "app/qt/source_view_fill.h"
#include "app/toolkit.h"
#include "app/window_layout.h"
#include "bench/measures.h"
#include "bench/source_generator.h"
#include "decode/source_decoder.h"
#include "decode/token_table.h"
#include "files/source_stream.h"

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

// This program run again with arguments, its standard output read to the end.
struct ChildRun {
    std::string output;
    int status = -1;
};
ChildRun runChild(const char* self, std::vector<const char*> arguments) {
    ChildRun run;
    int out[2];
    if (pipe(out) != 0) return run;
    arguments.insert(arguments.begin(), self);
    arguments.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        execv(self, const_cast<char* const*>(arguments.data()));
        _exit(127);
    }
    close(out[1]);
    char buffer[256];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, static_cast<std::size_t>(got));
    close(out[0]);
    waitpid(child, &run.status, 0);
    return run;
}

// Process start to window shown: a fresh process each time, timed from just before exec.
void benchWindowStart(const char* self, int runs) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const std::string spawnedAt = std::to_string(nowNanoseconds());
        const ChildRun child = runChild(self, {"--window-child", spawnedAt.c_str()});
        if (!child.output.empty()) times.push_back(std::atof(child.output.c_str()) / 1e6);
    }
    if (times.empty()) return;
    std::printf(
        "process start to window shown: %7.1f ms (median of %zu, fastest %.1f; aim 150 ms)\n",
        median(times), times.size(), *std::min_element(times.begin(), times.end()));
}

// The process's peak resident memory so far, in MB.
long peakMegabytes() {
    return z80::bench::peakResidentKiB() / 1024;
}

// The child's side of one huge drop: the main line as the program runs it, AutoSave
// ticked, the file's path queued as the drop handler queues it.
int runHugeDropChild(const char* programPath, const std::string& path, bool lineNumbers) {
    if (!z80::toolkit::startToolkit(programPath)) return 1;
    z80::toolkit::createMainWindow();
    z80::buildTokenTable();
    auto* view = static_cast<QPlainTextEdit*>(z80::qt::findControl(z80::layout::kSourceView));
    waitForPaint(view->viewport());
    static_cast<QCheckBox*>(z80::qt::findControl(z80::layout::kAutoSaveBox))->setChecked(true);
    static_cast<QCheckBox*>(z80::qt::findControl(z80::layout::kLineNumbersBox))
        ->setChecked(lineNumbers);
    const long before = peakMegabytes();

    // The converter's way first, in this process: decoded and saved in one pass.
    Clock::time_point start = Clock::now();
    {
        z80::StreamRequest request;
        request.path = path;
        request.includeLineNumbers = lineNumbers;
        request.save.wanted = true;
        request.save.durability = z80::DecodedTextFile::Durability::Synced;
        if (!z80::streamSourceFile(request).saved) return 1;
    }
    const double converter = millisecondsSince(start);
    const long afterConverter = peakMegabytes();

    LoopWatch loop;
    start = Clock::now();
    z80::queueEvent(z80::EventKind::FilesDropped, path);
    // The loop's turns until the drop is shown and saved: the first lines come while the
    // rest is still being saved.
    double toShown = -1;
    do {
        z80::handleEvent(z80::awaitEvent());
        if (toShown < 0 && view->document()->characterCount() > 1)
            toShown = millisecondsSince(start);
    } while (z80::dropsPending());
    const double toSaved = millisecondsSince(start);
    while (z80::qt::sourceViewFilling(*view)) QApplication::processEvents();
    const double toWhole = std::max(millisecondsSince(start), toSaved);
    std::printf("%.0f %.0f %.0f %.0f %.1f %ld %ld %ld %d\n", converter, toShown, toSaved, toWhole,
                loop.worst(), before, afterConverter, peakMegabytes(),
                view->document()->characterCount());
    z80::toolkit::destroyMainWindow();
    z80::toolkit::stopToolkit();
    return 0;
}

// A file written in large pieces, or a sparse one of `size` bytes when record is empty.
bool writeHugeSource(const std::string& path, const std::string& record, std::size_t records,
                     off_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    if (record.empty()) {
        ok = ::ftruncate(fd, size) == 0;
    } else {
        std::string block;
        for (int i = 0; i < 1000; ++i) block += record;
        for (std::size_t done = 0; ok && done < records; done += 1000)
            ok = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
    }
    return ::close(fd) == 0 && ok;
}

// What one huge drop's child printed: this build's nine figures, or the eight of a build
// from before the view was filled while the save went on (its text came once saved, so
// its time to the first lines is also the time to the save done).
struct HugeDrop {
    double converter = 0, shown = 0, saved = 0, whole = 0, gap = 0;
    long before = 0, afterConverter = 0, peak = 0;
    int characters = 0;
};
bool parseHugeDrop(const std::string& output, HugeDrop& d) {
    if (std::sscanf(output.c_str(), "%lf %lf %lf %lf %lf %ld %ld %ld %d", &d.converter, &d.shown,
                    &d.saved, &d.whole, &d.gap, &d.before, &d.afterConverter, &d.peak,
                    &d.characters) == 9)
        return true;
    if (std::sscanf(output.c_str(), "%lf %lf %lf %lf %ld %ld %ld %d", &d.converter, &d.shown,
                    &d.whole, &d.gap, &d.before, &d.afterConverter, &d.peak, &d.characters) != 8)
        return false;
    d.saved = d.shown;
    return true;
}

void printHugeDrop(const char* name, const char* build, const HugeDrop& d) {
    std::printf("  %-24s %-8s %10.0f %10.0f %10.0f %8.2f %10.0f %9.1f %8ld %8ld %8.1f\n", name,
                build, d.converter, d.shown, d.saved, d.saved / d.converter, d.whole, d.gap,
                d.before, d.peak, d.characters / 1e6);
}

// Each case in a child of its own, runs times; with a baseline (another build of this
// bench, say of an older commit), its child runs first each time, on the same file.
void benchHugeDrops(const char* self, const char* baseline, int runs) {
    char folder[] = "/tmp/window_bench.XXXXXX";
    if (::mkdtemp(folder) == nullptr) return;
    struct Case {
        const char* name;
        const char* file;
        bool lineNumbers;
    };
    const Case cases[] = {
        {"335 MB of INCBIN lines", "INCBIN.S", false},
        {"2 GiB sparse, numbered", "SPARSE.S", true},
    };
    std::printf(
        "huge drops, AutoSave ticked (the window keeps the first 64 MiB or 2097152 lines of the "
        "text):\n"
        "  %-24s %-8s %10s %10s %10s %8s %10s %9s %8s %8s %8s\n",
        "case", "build", "saved by", "window", "window", "ratio", "whole in", "loop", "window",
        "peak", "view");
    std::printf("  %-24s %-8s %10s %10s %10s %8s %10s %9s %8s %8s %8s\n", "", "", "convert ms",
                "shown ms", "saved ms", "", "view ms", "stop ms", "MB", "MB", "MChars");
    std::fflush(stdout);
    for (const Case& c : cases) {
        const std::string path = std::string(folder) + "/" + c.file;
        const std::string record =
            c.lineNumbers ? std::string()
                          : std::string("\x01\x00", 2) + std::string(1000, '\xE5') + '\0';
        if (!writeHugeSource(path, record, 334'000, off_t(2) << 30)) continue;
        std::vector<HugeDrop> own, base;
        for (int run = 0; run < runs; ++run) {
            for (const char* build : {baseline, self}) {
                if (build == nullptr) continue;
                const ChildRun child =
                    runChild(build, {"--huge-child", path.c_str(), c.lineNumbers ? "1" : "0"});
                HugeDrop drop;
                if (!parseHugeDrop(child.output, drop)) {
                    std::printf("  %-24s %-8s failed (status %d)\n", c.name,
                                build == self ? "this" : "baseline", child.status);
                    continue;
                }
                printHugeDrop(c.name, build == self ? "this" : "baseline", drop);
                std::fflush(stdout);
                (build == self ? own : base).push_back(drop);
                std::remove((path + ".txt").c_str());
            }
        }
        if (!own.empty() && !base.empty()) {
            auto best = [](const std::vector<HugeDrop>& drops, double HugeDrop::*figure) {
                double value = drops.front().*figure;
                for (const HugeDrop& d : drops) value = std::min(value, d.*figure);
                return value;
            };
            auto most = [](const std::vector<HugeDrop>& drops) {
                long value = 0;
                for (const HugeDrop& d : drops) value = std::max(value, d.peak);
                return value;
            };
            std::printf(
                "  %s, best of %zu: first lines shown %.1fx as fast as the baseline, saved "
                "%.2fx, whole view %.2fx; peak %ld MB against %ld\n",
                c.name, own.size(), best(base, &HugeDrop::shown) / best(own, &HugeDrop::shown),
                best(base, &HugeDrop::saved) / best(own, &HugeDrop::saved),
                best(base, &HugeDrop::whole) / best(own, &HugeDrop::whole), most(own), most(base));
        }
        std::fflush(stdout);
        std::remove(path.c_str());
        std::remove((path + ".txt").c_str());
    }
    ::rmdir(folder);
}

}  // namespace

int main(int argc, char** argv) {
    const bool haveDisplay = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY");
    if (!haveDisplay) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc == 3 && std::string(argv[1]) == "--window-child")
        return runWindowChild(argv[0], std::atoll(argv[2]));
    if (argc == 4 && std::string(argv[1]) == "--huge-child")
        return runHugeDropChild(argv[0], argv[2], std::string(argv[3]) == "1");
    int runs = 5;
    int hugeRuns = 1;
    bool huge = true;
    bool hugeOnly = false;
    const char* baseline = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        if (option == "--huge-runs" && i + 1 < argc) hugeRuns = std::max(1, std::atoi(argv[++i]));
        if (option == "--baseline" && i + 1 < argc) baseline = argv[++i];
        if (option == "--no-huge") huge = false;
        if (option == "--huge-only") hugeOnly = true;
    }

    std::printf("window_bench on the %s platform\n", haveDisplay ? "display's" : "offscreen");
    if (!hugeOnly) {
        benchWindowStart("/proc/self/exe", runs);
        if (!z80::toolkit::startToolkit(argv[0])) return 1;
        benchShowingTexts(runs);
        z80::toolkit::stopToolkit();
    }
    if (huge || hugeOnly) benchHugeDrops("/proc/self/exe", baseline, hugeRuns);
    return 0;
}
