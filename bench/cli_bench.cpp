// The batch converter against cp of the text it writes, measured side by side in one run:
//   build/linux/bench/cli_bench build/linux/cli/z80recode-cli [--quick] [PARTS]
// Every speed is also given as a share of copying the same bytes in memory in 4096-byte
// blocks, measured in the same run, so that figures from different machines compare.
// 1. a 64 MiB source, with and without -n: FILE.txt written new as cp writes a new copy,
//    and replaced as cp overwrites its copy;
// 2. a 1 GiB source: peak resident memory of the converter (aim: 16 MiB) and its speed;
// 3. 5,000 files of 30 KB on 1, 2, 4, 8 threads and the default;
// 4. (first) trees of 1,000, 20,000 and 100,000 small sources (folders of 100) walked with -r:
//    peak resident memory, which should not grow with the number of files, and time per
//    file, each also as a ratio of the 1,000-file tree's.
// PARTS, any of --trees, --large (1.), --huge (2.) and --small (3.), runs those alone;
// --quick leaves out the 1 GiB source; --baseline OTHER times another build of the converter
// on the small files' new outputs between the same runs (3.), against the same cp.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/measures.h"
#include "bench/source_generator.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
    double seconds = 0;
    double peakMiB = 0;
    bool ok = false;
};

// Runs a command (no shell), standard output to outputPath when given.
Run runCommand(const std::vector<std::string>& command, const char* outputPath = nullptr) {
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputPath != nullptr)
        posix_spawn_file_actions_addopen(&actions, 1, outputPath, O_WRONLY | O_TRUNC, 0);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
        }
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// The best of several runs, each started with the disk written out, so that no run pays
// for the writing left behind by the one before.
Run bestOf(int times, const std::vector<std::string>& command, const char* output = nullptr) {
    Run best;
    best.seconds = 1e9;
    for (int i = 0; i < times; ++i) {
        ::sync();
        const Run run = runCommand(command, output);
        if (!run.ok) return run;
        if (run.seconds < best.seconds) best = run;
    }
    return best;
}

// A child's peak memory as the system reports it starts from its parent's peak (a spawned
// process runs on its parent's memory until it starts the new program), so the large
// sources are made by a child of their own and this process stays small.
template <class Make>
void makeInChild(Make make) {
    const pid_t pid = fork();
    if (pid == 0) {
        make();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

void writeBytes(const fs::path& path, const std::string& bytes, int times = 1) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < times; ++i)
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// MB/s of copying 64 MiB in memory in the decoder's 4096-byte blocks, the best of several
// passes, measured in a child so that its buffers never count in a later child's peak.
double copyRate = 0;
void measureCopyRate() {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return;
    makeInChild([&] {
        constexpr std::size_t kSize = 64u << 20;
        std::vector<char> from(kSize, 'x');
        std::vector<char> to(1u << 20);
        double best = 1e9;
        for (int pass = 0; pass < 5; ++pass) {
            const auto start = std::chrono::steady_clock::now();
            z80::bench::copyInSourceBlocks(from.data(), kSize, to.data(), to.size());
            best = std::min(
                best,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        const double rate = static_cast<double>(kSize) / 1e6 / best;
        if (::write(pipeEnds[1], &rate, sizeof rate) != sizeof rate) _exit(1);
    });
    if (::read(pipeEnds[0], &copyRate, sizeof copyRate) != sizeof copyRate) copyRate = 0;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    std::printf("4096-byte blocks copied in memory: %.0f MB/s (the share of it is in brackets)\n",
                copyRate);
}

// A speed in MB/s of source, with its share of the memory copy.
std::string speed(double mb, double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f MB/s (%.3f)", mb / seconds, mb / seconds / copyRate);
    return text;
}

std::string cpPath() {
    return fs::exists("/usr/bin/cp") ? "/usr/bin/cp" : "/bin/cp";
}

// Beside cp, with and without line numbers: FILE.txt written new as cp writes a new copy,
// then replaced as cp overwrites its copy (truncated and written again in place).
void oneLargeFile(const std::string& cli, const fs::path& dir) {
    const fs::path source = dir / "BIG.S";
    makeInChild([&] { writeBytes(source, z80::bench::generateSource(64u << 20)); });
    const double mb = static_cast<double>(fs::file_size(source)) / 1e6;
    const std::string text = source.string() + ".txt";
    const std::string copy = text + ".copy";
    for (const char* options : {"", "-n "}) {
        std::vector<std::string> command{cli};
        if (*options != '\0') command.push_back("-n");
        command.push_back(source.string());
        // New files on both sides: neither FILE.txt nor the copy is there before a run.
        Run newConvert, newCopy;
        newConvert.seconds = newCopy.seconds = 1e9;
        for (int i = 0; i < 5; ++i) {
            fs::remove(text);
            ::sync();
            const Run convert = runCommand(command);
            fs::remove(copy);
            ::sync();
            const Run cp = runCommand({cpPath(), text, copy});
            newConvert.seconds = std::min(newConvert.seconds, convert.seconds);
            newCopy.seconds = std::min(newCopy.seconds, cp.seconds);
        }
        std::printf(
            "64 MiB source, new files: z80recode-cli %sFILE %.1f ms, %s; cp FILE.txt %.1f ms; "
            "ratio %.2f (aim <= 1.5)\n",
            options, newConvert.seconds * 1e3, speed(mb, newConvert.seconds).c_str(),
            newCopy.seconds * 1e3, newConvert.seconds / newCopy.seconds);
        // FILE.txt and the copy exist from here on; the runs alternate, as above.
        Run convert, cp;
        convert.seconds = cp.seconds = 1e9;
        for (int i = 0; i < 5; ++i) {
            const Run one = bestOf(1, command);
            const Run other = bestOf(1, {cpPath(), text, copy});
            convert.seconds = std::min(convert.seconds, one.seconds);
            cp.seconds = std::min(cp.seconds, other.seconds);
        }
        std::printf(
            "  replacing them: z80recode-cli %sFILE %.1f ms, %s; cp FILE.txt %.1f ms; "
            "ratio %.2f (aim <= 1.5)\n",
            options, convert.seconds * 1e3, speed(mb, convert.seconds).c_str(), cp.seconds * 1e3,
            convert.seconds / cp.seconds);
        std::fflush(stdout);
    }
    fs::remove(copy);
    fs::remove(text);
    fs::remove(source);
}

void oneHugeFile(const std::string& cli, const fs::path& dir) {
    // Sixteen copies of 64 MiB of records, then the end marker: 1 GiB.
    const fs::path source = dir / "HUGE.S";
    makeInChild([&] {
        std::string chunk = z80::bench::generateSource(64u << 20);
        chunk.resize(chunk.size() - 2);  // its end marker
        std::ofstream out(source, std::ios::binary | std::ios::trunc);
        std::size_t written = 0;
        while (written + chunk.size() <= (1u << 30) - 2) {
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            written += chunk.size();
        }
        out.write("\xFF\xFF", 2);
    });
    const double sourceMB = static_cast<double>(fs::file_size(source)) / 1e6;
    const std::string text = source.string() + ".txt";
    const Run toFile = runCommand({cli, "-n", source.string()});
    const Run toStdout = runCommand({cli, "-nc", source.string()}, "/dev/null");
    const Run cp = runCommand({cpPath(), text, text + ".copy"});
    std::printf(
        "1 GiB source (%.0f MB): peak resident memory: z80recode-cli -n FILE %.1f MiB, "
        "-nc FILE %.1f MiB (aim <= 16 MiB; cp %.1f MiB)\n",
        sourceMB, toFile.peakMiB, toStdout.peakMiB, cp.peakMiB);
    std::printf(
        "  z80recode-cli -n FILE %.0f ms (%s of source); -nc FILE >/dev/null "
        "%.0f ms; cp FILE.txt %.0f ms; ratio to cp %.2f\n",
        toFile.seconds * 1e3, speed(sourceMB, toFile.seconds).c_str(), toStdout.seconds * 1e3,
        cp.seconds * 1e3, toFile.seconds / cp.seconds);
    if (!toFile.ok || !toStdout.ok) std::printf("  (a run failed)\n");
    fs::remove(text + ".copy");
    fs::remove(text);
    fs::remove(source);
}

void manySmallFiles(const std::string& cli, const fs::path& dir, const std::string& baseline) {
    const fs::path folder = dir / "many";
    const fs::path copies = dir / "copies";
    fs::create_directories(folder);
    fs::create_directories(copies);
    std::string source = z80::bench::generateSource(30000);
    std::vector<std::string> files;
    std::vector<std::string> texts;
    for (int i = 0; i < 5000; ++i) {
        const fs::path path = folder / ("F" + std::to_string(i) + ".s");
        writeBytes(path, source);
        files.push_back(path.string());
        texts.push_back(path.string() + ".txt");
    }
    auto converter = [&](const std::vector<std::string>& options) {
        std::vector<std::string> command{cli};
        command.insert(command.end(), options.begin(), options.end());
        command.insert(command.end(), files.begin(), files.end());
        return command;
    };
    std::vector<std::string> cp{cpPath()};
    cp.insert(cp.end(), texts.begin(), texts.end());
    cp.push_back(copies.string());
    // Each side both ways: writing new files, and replacing those of the run before (as
    // cp overwrites its copies), which costs the system more.
    auto removeOutputs = [&] {
        for (const std::string& text : texts) fs::remove(text);
    };
    auto removeTexts = [&] {
        removeOutputs();
        for (const auto& entry : fs::directory_iterator(copies)) fs::remove(entry.path());
    };
    Run freshAll, freshCopy, freshBaseline;
    freshAll.seconds = freshCopy.seconds = freshBaseline.seconds = 1e9;
    // More rounds beside a baseline: a few percent apart, the two need them on a busy machine.
    for (int i = 0; i < (baseline.empty() ? 3 : 7); ++i) {
        removeTexts();
        ::sync();
        const Run convert = runCommand(converter({}));
        ::sync();
        const Run copy = runCommand(cp);
        freshAll.seconds = std::min(freshAll.seconds, convert.seconds);
        freshCopy.seconds = std::min(freshCopy.seconds, copy.seconds);
        if (baseline.empty()) continue;
        // The other converter between the same runs, so that both meet the same load; cp's
        // copies stay, for the replacing below.
        removeOutputs();
        ::sync();
        std::vector<std::string> other = converter({});
        other.front() = baseline;
        const Run run = runCommand(other);
        if (run.ok) freshBaseline.seconds = std::min(freshBaseline.seconds, run.seconds);
    }
    const Run all = bestOf(5, converter({}));
    const Run copy = bestOf(5, cp);
    const double mb = 5000 * static_cast<double>(source.size()) / 1e6;
    std::printf(
        "5000 files of 30 KB, new outputs: z80recode-cli *.s %.1f ms, %s; cp of their outputs "
        "%.1f ms; ratio %.2f (aim <= 0.5)\n",
        freshAll.seconds * 1e3, speed(mb, freshAll.seconds).c_str(), freshCopy.seconds * 1e3,
        freshAll.seconds / freshCopy.seconds);
    if (!baseline.empty() && freshBaseline.seconds == 1e9)
        std::printf("  baseline %s failed every run\n", baseline.c_str());
    else if (!baseline.empty())
        std::printf(
            "  baseline %s, new outputs: %.1f ms; ratio to cp %.2f, this one %.2fx its time\n",
            baseline.c_str(), freshBaseline.seconds * 1e3,
            freshBaseline.seconds / freshCopy.seconds, freshAll.seconds / freshBaseline.seconds);
    std::printf("  replacing the outputs: z80recode-cli *.s %.1f ms, %s; cp %.1f ms; ratio %.2f\n",
                all.seconds * 1e3, speed(mb, all.seconds).c_str(), copy.seconds * 1e3,
                all.seconds / copy.seconds);
    const Run one = bestOf(3, converter({"-j", "1"}));
    std::printf("  threads, replacing:");
    for (const char* jobs : {"1", "2", "4", "8"}) {
        const Run run = std::strcmp(jobs, "1") == 0 ? one : bestOf(3, converter({"-j", jobs}));
        std::printf("  -j %s %.1f ms (%.2fx, %.3f of the copy)", jobs, run.seconds * 1e3,
                    one.seconds / run.seconds, mb / run.seconds / copyRate);
    }
    std::printf("  default (%u processors) %.1f ms (%.2fx, %.3f of the copy)\n",
                std::max(1u, static_cast<unsigned>(sysconf(_SC_NPROCESSORS_ONLN))),
                all.seconds * 1e3, one.seconds / all.seconds, mb / all.seconds / copyRate);
    fs::remove_all(folder);
    fs::remove_all(copies);
}

// A tree of count small sources, in folders of 100 below folder.
void makeTree(const fs::path& folder, int count) {
    const std::string source = z80::bench::generateSource(200);
    for (int i = 0; i < count; ++i) {
        const fs::path sub = folder / ("d" + std::to_string(i / 100));
        if (i % 100 == 0) fs::create_directories(sub);
        writeBytes(sub / ("F" + std::to_string(i) + ".S"), source);
    }
}

void trees(const std::string& cli, const fs::path& dir) {
    Run first;
    int firstCount = 0;
    for (const int count : {1000, 20000, 100000}) {
        const fs::path tree = dir / ("tree" + std::to_string(count));
        makeTree(tree, count);
        // Through standard output, one at a time, so that the walk and its plan are all
        // that can grow; and saving beside each source, on the default jobs.
        const Run toStdout = bestOf(3, {cli, "-r", "-c", "-j", "1", tree.string()}, "/dev/null");
        const Run saved = bestOf(1, {cli, "-r", tree.string()});
        if (firstCount == 0) {
            first = toStdout;
            firstCount = count;
        }
        std::printf(
            "tree of %d sources: -r -c -j 1: peak %.1f MiB (%.2f of %d files), %.1f us a file "
            "(%.2f); -r saving: peak %.1f MiB, %.1f us a file%s\n",
            count, toStdout.peakMiB, toStdout.peakMiB / first.peakMiB, firstCount,
            toStdout.seconds / count * 1e6,
            (toStdout.seconds / count) / (first.seconds / firstCount), saved.peakMiB,
            saved.seconds / count * 1e6, toStdout.ok && saved.ok ? "" : " (a run failed)");
        fs::remove_all(tree);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: cli_bench PATH-TO-z80recode-cli [--quick] [--trees] [--large] "
                     "[--huge] [--small] [--baseline OTHER-z80recode-cli]\n");
        return 2;
    }
    const std::string cli = fs::absolute(argv[1]).string();
    // The parts named, or all of them (--quick: all but the 1 GiB source).
    bool quick = false, treesPart = false, largePart = false, hugePart = false, smallPart = false;
    std::string baseline;  // another z80recode-cli, timed beside this one on the small files
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        quick = quick || option == "--quick";
        treesPart = treesPart || option == "--trees";
        largePart = largePart || option == "--large";
        hugePart = hugePart || option == "--huge";
        smallPart = smallPart || option == "--small";
        if (option == "--baseline" && i + 1 < argc) baseline = fs::absolute(argv[++i]).string();
    }
    if (!(treesPart || largePart || hugePart || smallPart))
        treesPart = largePart = smallPart = hugePart = true;
    if (quick) hugePart = false;
    const fs::path dir =
        fs::temp_directory_path() / ("z80recode-cli-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // This process stays small throughout (a child's peak memory starts from its parent's):
    // the large sources and the copy rate's buffers are made in children of their own.
    if (treesPart) trees(cli, dir);
    if (largePart || hugePart || smallPart) measureCopyRate();
    if (largePart) oneLargeFile(cli, dir);
    if (hugePart) oneHugeFile(cli, dir);
    if (smallPart) manySmallFiles(cli, dir, baseline);
    fs::remove_all(dir);
    return 0;
}
