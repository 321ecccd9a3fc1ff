// z80recode-cli: the batch converter. Decodes each file and saves FILE.txt beside it, or
// writes the decoded text to standard output.

#include <algorithm>
#include <new>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include "cli/wildcards_win32.h"
#include "files/wide_text_win32.h"
#endif

#include "cli/conversion_plan.h"
#include "cli/convert.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/output_folder.h"
#include "cli/progress.h"
#include "cli/recursive_walk.h"
#include "cli/scheduling.h"
#include "cli/source_check.h"
#include "files/decoded_text_file.h"
#include "files/file_access.h"
#include "files/interrupt_cleanup.h"
#include "files/process_setup.h"

namespace {

using namespace z80::cli;

// Writes text to standard output; a failed write (a full disk, a closed pipe) is an error.
int printOutput(const std::string& text) {
    z80::FileError error;
    z80::File output = z80::File::standardOutput(error);
    if (output.isOpen() && output.writeAll(text.data(), text.size(), error) && output.close(error))
        return 0;
    printError(messageLine("standard output", error));
    return 1;
}

unsigned jobsFor(const Options& options) {
    unsigned jobs =
        options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    // Without -r the FILEs given are all there is to convert: no thread is started that
    // would find none, and one FILE is converted on this thread.
    if (!options.recursive)
        jobs = static_cast<unsigned>(
            std::clamp<std::size_t>(options.files.size(), 1, std::size_t{jobs}));
    return jobsWithinFileLimit(jobs);
}

int convertAll(const Options& options) {
    // Not over a text that goes to the same terminal.
    Progress progress(z80::standardErrorIsTerminal() && options.verbosity != Verbosity::Quiet &&
                      !(options.toStdout && z80::standardOutputIsTerminal()));
    auto report = [&](const Outcome& outcome) { progress.report(outcome); };
    SourceWalk walk(options);
    auto fromWalk = [&](Source& source) {
        if (!walk.next(source)) return false;
        if (!source.settled) progress.found();
        return true;
    };
    if (options.test) {
        // Nothing is written: no output folder to open, no FILE.txt to plan for.
        const bool allWhole = runInOrder(
            jobsFor(options), fromWalk,
            [&](const Source& source) { return testSource(source, options); }, report);
        return allWhole ? 0 : 1;
    }
    if (options.toStdout) {
        // One after another: the texts must reach standard output in order.
        z80::FileError error;
        z80::File output = z80::File::standardOutput(error);
        if (!output.isOpen()) {
            printError(messageLine("standard output", error));
            return 1;
        }
        const bool allDone = runInOrder(
            1, fromWalk,
            [&](const Source& source) { return convertToOutput(source, options, output); }, report);
        return allDone ? 0 : 1;
    }
    OutputFolder outputFolder;
    if (!options.outputDir.empty()) {
        z80::FileError error;
        outputFolder = OutputFolder::open(options.outputDir, error);
        if (!outputFolder.isOpen()) {
            printError(messageLine(options.outputDir, error));
            return 1;
        }
    }
    const OutputFolder* const folder = outputFolder.isOpen() ? &outputFolder : nullptr;
    // The folders given are walked once DIR is known to be there.
    ConversionPlan plan(options, folder);
    const bool allDone = runInOrder(
        jobsFor(options),
        [&](Source& source) {
            if (!plan.next(walk, source)) return false;
            if (!source.settled) progress.found();
            return true;
        },
        [&](const Source& source) { return convertToFile(source, options, folder); }, report);
    return allDone ? 0 : 1;
}

int run(const std::vector<std::string>& arguments) {
    if (!z80::prepareProcessForFiles()) return 1;  // not even a message could be shown safely
    z80::installInterruptCleanup();
    const ParsedArguments parsed = parseArguments(arguments, z80::standardInputIsTerminal());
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
    try {
        return convertAll(parsed.options);
    } catch (const std::bad_alloc&) {
        printOutOfMemory();
        return 1;
    }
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
