// z80recode-cli: the batch converter. Decodes each file and saves FILE.txt beside it, or
// writes the decoded text to standard output.

#include <map>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include "cli/wildcards_win32.h"
#include "files/wide_text_win32.h"
#endif

#include "cli/batch.h"
#include "cli/convert.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/output_folder.h"
#include "cli/recursive_walk.h"
#include "files/decoded_text_file.h"
#include "files/file_access.h"
#include "files/interrupt_cleanup.h"
#include "files/process_setup.h"

namespace {

using namespace z80::cli;

// Writes text to standard output; a failed write (a full disk, a closed pipe) is an error.
int printOutput(const std::string& text) {
    std::string reason;
    z80::File output = z80::File::standardOutput(reason);
    if (output.isOpen() && output.writeAll(text.data(), text.size(), reason) &&
        output.close(reason))
        return 0;
    printError(messageLine("standard output", reason));
    return 1;
}

// Output folders compare their FILE.txt names as the system does (without case on Windows).
std::string outputKey(std::string relative) {
#ifdef _WIN32
    for (char& c : relative)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
#endif
    return relative;
}

int convertAll(const Options& options) {
    const std::vector<Source> sources = collectSources(options);
    auto report = [](const Outcome& outcome) { printError(outcome.messages); };
    if (options.toStdout) {
        // One after another: the texts must reach standard output in order.
        std::string reason;
        z80::File output = z80::File::standardOutput(reason);
        if (!output.isOpen()) {
            printError(messageLine("standard output", reason));
            return 1;
        }
        const bool allDone = runInOrder(
            sources.size(), 1,
            [&](std::size_t i) {
                if (sources[i].settled) return *sources[i].settled;
                return convertToOutput(sources[i].path, options, output);
            },
            report);
        return allDone ? 0 : 1;
    }
    OutputFolder outputFolder;
    if (!options.outputDir.empty()) {
        std::string reason;
        outputFolder = OutputFolder::open(options.outputDir, reason);
        if (!outputFolder.isOpen()) {
            printError(messageLine(options.outputDir, reason));
            return 1;
        }
    }
    const OutputFolder* const folder = outputFolder.isOpen() ? &outputFolder : nullptr;
    // The sources to convert: each once, and each FILE.txt once (two FILEs of one name from
    // two folders would both save into the output folder's FILE.txt: the first does).
    std::vector<std::string> paths;
    for (const Source& source : sources)
        if (!source.settled) paths.push_back(source.path);
    const std::vector<std::string> distinct = withoutRepeats(paths);
    std::vector<Source> tasks;
    std::map<std::string, std::string> firstForOutput;
    for (std::size_t i = 0, k = 0; i < sources.size(); ++i) {
        Source task = sources[i];
        if (!task.settled) {
            if (k == distinct.size() || task.path != distinct[k]) continue;  // a repeat
            ++k;
            if (folder != nullptr) {
                const auto [first, isNew] =
                    firstForOutput.emplace(outputKey(task.relative), task.path);
                if (!isNew)
                    task.settled = Outcome{
                        false,
                        messageLine(task.path,
                                    "same " + shownPath(folder->textFilePathOf(task.relative)) +
                                        " as " + shownPath(first->second) + "; not converted")};
            }
        }
        tasks.push_back(std::move(task));
    }
    // Of the sources converted, one whose FILE.txt is another of them would replace an
    // input; a FILE.txt left alone (a name ending in .txt) is no input.
    std::vector<std::string> files;
    std::vector<std::string> outputs;
    std::vector<std::size_t> converted;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        if (tasks[i].settled) continue;
        converted.push_back(i);
        files.push_back(tasks[i].path);
        outputs.push_back(folder != nullptr ? folder->textFilePathOf(tasks[i].relative)
                                            : z80::textFilePathFor(tasks[i].path));
    }
    const std::vector<bool> clash = outputsThatAreInputs(files, outputs);
    for (std::size_t k = 0; k < converted.size(); ++k) {
        if (clash[k])
            tasks[converted[k]].settled = Outcome{
                false, messageLine(files[k], shownPath(outputs[k]) +
                                                 " is also given as a FILE; not converted")};
    }
    const unsigned jobs = jobsWithinFileLimit(
        options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency()));
    const bool allDone = runInOrder(
        tasks.size(), jobs,
        [&](std::size_t i) {
            if (tasks[i].settled) return *tasks[i].settled;
            return convertToFile(tasks[i].path, options, folder, tasks[i].relative);
        },
        report);
    return allDone ? 0 : 1;
}

int run(const std::vector<std::string>& arguments) {
    if (!z80::prepareProcessForFiles()) return 1;  // not even a message could be shown safely
    z80::installInterruptCleanup();
    const ParsedArguments parsed = parseArguments(arguments);
    switch (parsed.request) {
        case Request::Help:
            return printOutput(usageText());
        case Request::Version:
            return printOutput("z80recode-cli " Z80_VERSION "\n");
        case Request::UsageError:
            printError("z80recode-cli: " + parsed.problem +
                       "\nTry 'z80recode-cli --help' for more.\n");
            return 2;
        case Request::Convert:
            break;
    }
    return convertAll(parsed.options);
}

}  // namespace

#ifdef _WIN32
// Windows hands a narrow main its arguments in the ANSI code page, which cannot hold every
// file name; take them wide and pass them on as UTF-8, the form the decoder opens. No shell
// has expanded `*.S` on Windows: the program does, as a Windows user expects.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (const std::wstring& argument : z80::cli::expandWildcards(argc, argv))
        arguments.push_back(z80::win32::toUtf8(argument));
    return run(arguments);
}
#else
int main(int argc, char** argv) {
    return run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
