#include "cli/options.h"

#include <charconv>

#include "cli/messages.h"

namespace z80::cli {

const char* const kUsage =
    "usage: z80recode-cli [-n] [-j N] FILE...  decode each FILE and save FILE.txt beside it\n"
    "       z80recode-cli [-n] -c FILE...      write the decoded text to standard output\n"
    "                                          ('-' reads standard input)\n"
    "  -n, --line-numbers   begin every line with its line number and a space\n"
    "  -c, --stdout         write to standard output, one FILE after another\n"
    "  -j, --jobs N         convert N files at once (default: one per processor)\n"
    "  -h, --help           show this help\n"
    "      --version        show the version\n";

namespace {

bool parseJobs(const std::string& text, unsigned& jobs) {
    const char* const end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, jobs);
    return error == std::errc() && rest == end && jobs >= 1 && jobs <= 4096;
}

ParsedArguments usageError(std::string problem) {
    ParsedArguments parsed;
    parsed.request = Request::UsageError;
    parsed.problem = std::move(problem);
    return parsed;
}

}  // namespace

ParsedArguments parseArguments(const std::vector<std::string>& arguments) {
    ParsedArguments parsed;
    Options& options = parsed.options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // The value of -j: the rest of its argument, or the next argument. Empty, or what
        // is wrong with it.
        auto takeJobs = [&](const std::string& attached, const std::string& name) {
            const std::string needed = name + " needs a number of files from 1 to 4096";
            std::string value = attached;
            if (value.empty()) {
                if (i + 1 == arguments.size()) return needed;
                value = arguments[++i];
            }
            return parseJobs(value, options.jobs) ? std::string()
                                                  : needed + ", not '" + shownPath(value) + "'";
        };
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            options.files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            parsed.request = Request::Help;
            return parsed;
        } else if (arg == "--version") {
            parsed.request = Request::Version;
            return parsed;
        } else if (arg == "--line-numbers") {
            options.lineNumbers = true;
        } else if (arg == "--stdout") {
            options.toStdout = true;
        } else if (arg == "--jobs" || arg.rfind("--jobs=", 0) == 0) {
            const std::string problem =
                takeJobs(arg.size() > 7 ? arg.substr(7) : std::string(), "--jobs");
            if (!problem.empty()) return usageError(problem);
        } else if (arg[1] != '-') {
            // Short options may be grouped: -nc, -nj4.
            for (std::size_t k = 1; k < arg.size(); ++k) {
                if (arg[k] == 'n') {
                    options.lineNumbers = true;
                } else if (arg[k] == 'c') {
                    options.toStdout = true;
                } else if (arg[k] == 'h') {
                    parsed.request = Request::Help;
                    return parsed;
                } else if (arg[k] == 'j') {
                    const std::string problem = takeJobs(arg.substr(k + 1), "-j");
                    if (!problem.empty()) return usageError(problem);
                    break;
                } else if (static_cast<unsigned char>(arg[k]) < 0x80) {
                    return usageError("unknown option -" + shownPath(std::string(1, arg[k])));
                } else {
                    return usageError("unknown option " + shownPath(arg));
                }
            }
        } else {
            return usageError("unknown option " + shownPath(arg));
        }
    }
    if (options.files.empty()) return usageError("no FILE given");
    for (const std::string& file : options.files) {
        if (file == "-" && !options.toStdout)
            return usageError("'-' (standard input) needs -c: there is no FILE.txt to save");
    }
    return parsed;
}

}  // namespace z80::cli
