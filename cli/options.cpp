/*
 * Turns the command line into a ParsedArguments, with one table serving both the parser and the
 * help text. parseArguments goes through the arguments from left to right, finds the option for
 * each long name or grouped letter, and hands it with its value to apply, which sets the matching
 * field or returns what is wrong. The first problem, or a request for help or the version, ends
 * the parsing. Rules that involve several options or the FILEs are checked after the loop, so the
 * order in which the options were given does not matter to them.
 */
#include "cli/options.h"

#include <charconv>
#include <string_view>

#include "cli/messages.h"

namespace z80::cli {
namespace {

// The order here is the order of the lines in --help and of the names listed for an ambiguous
// option.
constexpr OptionSpec kOptions[] = {
    {Option::LineNumbers, 'n', "line-numbers", nullptr,
     "begin every line with its line number and a space"},
    {Option::Stdout, 'c', "stdout", nullptr, "write to standard output, one FILE after another"},
    {Option::OutputDir, 'o', "output-dir", "DIR", "save FILE.txt in DIR, which must exist"},
    {Option::Recursive, 'r', "recursive", nullptr, "convert the files in and below folders given"},
    {Option::Force, 'f', "force", nullptr, "convert a FILE whose name ends in .txt too"},
    {Option::Keep, 'k', "keep", nullptr, "keep each FILE (it always is: only FILE.txt is written)"},
    {Option::Test, 't', "test", nullptr,
     "decode, write nothing, list sources cut short or unended"},
    {Option::Lf, 0, "lf", nullptr, "end lines in LF alone instead of CR LF"},
    {Option::Jobs, 'j', "jobs", "N", "convert N files at once (default: one per processor)"},
    {Option::Quiet, 'q', "quiet", nullptr, "show no warnings, only errors"},
    {Option::Verbose, 'v', "verbose", nullptr, "name each FILE.txt written, and what a walk skips"},
    {Option::Help, 'h', "help", nullptr, "show this help"},
    {Option::Version, 'V', "version", nullptr, "show the version"},
};

// from_chars takes no leading space or plus sign, and rest == end refuses trailing characters, as
// in "4x". jobs may already hold an out-of-range number when this returns false, so it is to be
// used only on success.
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

// The option a long name (arg without "--" and any "=value") stands for: the one of that
// name, else the one it begins. Null with problem set when none or more than one.
const OptionSpec* findLong(std::string_view name, const std::string& arg, std::string& problem) {
    const OptionSpec* found = nullptr;
    int count = 0;
    std::string candidates;
    for (const OptionSpec& option : kOptions) {
        const std::string_view longName = option.longName;
        // An exact name wins at once, whatever other names it might also begin.
        if (longName == name) return &option;
        // "verb" begins only --verbose and is accepted; "ver" begins --version as well and is
        // ambiguous. The test for an empty name makes "--=x" an unknown option rather than a
        // beginning of every name.
        if (!name.empty() && longName.substr(0, name.size()) == name) {
            found = &option;
            ++count;
            candidates += std::string(" '--") + option.longName + "'";
        }
    }
    if (count == 1) return found;
    problem = count == 0 ? "unknown option " + shownPath(arg)
                         : "option '--" + shownPath(std::string(name)) +
                               "' is ambiguous; possibilities:" + candidates;
    return nullptr;
}

// Sets what option stands for with its value, if it takes one; empty, or what is wrong.
std::string apply(const OptionSpec& option, const std::string& shownName, const std::string& value,
                  ParsedArguments& parsed) {
    // An option given again overwrites its earlier value, and -q and -v set the same field, so the
    // last one given counts.
    Options& options = parsed.options;
    switch (option.option) {
        case Option::LineNumbers:
            options.lineNumbers = true;
            break;
        case Option::Stdout:
            options.toStdout = true;
            break;
        case Option::Recursive:
            options.recursive = true;
            break;
        case Option::Force:
            options.force = true;
            break;
        // Accepted but changes nothing, since the source is kept in any case.
        case Option::Keep:
            break;
        case Option::Test:
            options.test = true;
            break;
        case Option::Lf:
            options.lfLineEnds = true;
            break;
        case Option::Quiet:
            options.verbosity = Verbosity::Quiet;
            break;
        case Option::Verbose:
            options.verbosity = Verbosity::Verbose;
            break;
        case Option::Help:
            parsed.request = Request::Help;
            break;
        case Option::Version:
            parsed.request = Request::Version;
            break;
        case Option::OutputDir:
            // An empty value means either that no argument was left to take or that the value was
            // given empty, as in "--output-dir=".
            if (value.empty()) return shownName + " needs a folder";
            options.outputDir = value;
            break;
        case Option::Jobs:
            if (value.empty()) return shownName + " needs a number of files from 1 to 4096";
            if (!parseJobs(value, options.jobs))
                return shownName + " needs a number of files from 1 to 4096, not '" +
                       shownPath(value) + "'";
            break;
    }
    return {};
}

}  // namespace

std::span<const OptionSpec> optionTable() {
    return kOptions;
}

std::string usageText() {
    std::string text =
        "usage: z80recode-cli [OPTION]... [FILE]...\n"
        "Decode each FILE and save its text as FILE.txt beside it (or in DIR, -o).\n"
        "With -c, write to standard output instead ('-', or no FILE: standard input).\n";
    for (const OptionSpec& option : kOptions) {
        // Six spaces stand in for "  -n, ", so that long names line up whether or not there is a
        // short one.
        std::string line = option.shortName != 0 ? std::string("  -") + option.shortName + ", "
                                                 : std::string("      ");
        line += std::string("--") + option.longName;
        if (option.valueName != nullptr) line += std::string("=") + option.valueName;
        // Pads to column 25, or further if needed to keep two spaces before the help: "  -n,
        // --line-numbers" is 20 characters long and gets five spaces.
        line.resize(std::max<std::size_t>(line.size() + 2, 25), ' ');
        text += line + option.help + "\n";
    }
    return text;
}

ParsedArguments parseArguments(const std::vector<std::string>& arguments, bool inputIsTerminal) {
    ParsedArguments parsed;
    Options& options = parsed.options;
    bool optionsEnded = false;
    // The value of an option that takes one: attached, or the next argument.
    auto valueOf = [&](std::size_t& i, const std::string& attached, bool hasAttached) {
        // With no argument left this returns the empty attached value, which apply reports as
        // missing.
        if (hasAttached || i + 1 == arguments.size()) return attached;
        // Moves the caller's index on, so the value is not parsed again as an option or a FILE. It
        // is taken whatever it looks like: "-o -n" names a folder "-n".
        return arguments[++i];
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        std::string problem;
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
#ifdef _WIN32
            if (!optionsEnded && arg == "/?") {
                parsed.request = Request::Help;
                return parsed;
            }
#endif
            options.files.push_back(arg);
        } else if (arg == "--") {
            // Only the first "--" gets here; a later one is a FILE, because optionsEnded is tested
            // before it.
            optionsEnded = true;
        } else if (arg[1] == '-') {
            // The first "=" ends the name, so a value may contain others: "--output-dir=a=b" gives
            // "a=b".
            const std::size_t equals = arg.find('=');
            const std::string name =
                arg.substr(2, equals == std::string::npos ? arg.npos : equals - 2);
            const OptionSpec* option = findLong(name, arg, problem);
            if (option == nullptr) return usageError(problem);
            const std::string shownName = std::string("--") + option->longName;
            if (option->valueName == nullptr && equals != std::string::npos)
                return usageError("option '" + shownName + "' takes no value");
            const std::string attached = equals == std::string::npos ? "" : arg.substr(equals + 1);
            const std::string value = option->valueName == nullptr
                                          ? ""
                                          : valueOf(i, attached, equals != std::string::npos);
            problem = apply(*option, shownName, value, parsed);
        } else {
            // Short options may be grouped: -nc, -nj4, -ro OUT.
            for (std::size_t k = 1; k < arg.size() && problem.empty(); ++k) {
                const OptionSpec* option = nullptr;
                for (const OptionSpec& candidate : kOptions)
                    if (candidate.shortName != 0 && candidate.shortName == arg[k])
                        option = &candidate;
                // Part of a multibyte character would be unreadable alone, so for a byte of 0x80
                // or above the whole argument is shown.
                if (option == nullptr) {
                    if (static_cast<unsigned char>(arg[k]) < 0x80)
                        return usageError("unknown option -" + shownPath(std::string(1, arg[k])));
                    return usageError("unknown option " + shownPath(arg));
                }
                const std::string shownName = std::string("-") + option->shortName;
                std::string value;
                if (option->valueName != nullptr) {
                    // The rest of the group is the value, if there is any: "-nj4" sets n, then
                    // gives j the value "4", while "-nj 4" takes the next argument. Setting k to
                    // the end stops the value's characters from being read as options.
                    value = valueOf(i, arg.substr(k + 1), k + 1 < arg.size());
                    k = arg.size();
                }
                problem = apply(*option, shownName, value, parsed);
            }
        }
        if (!problem.empty()) return usageError(problem);
        // Arguments after a help or version request are not looked at, but the rest of its own
        // group is: "-hn" shows the help, "-h" followed by a bad letter is a usage error.
        if (parsed.request != Request::Convert) return parsed;
    }
    if (options.files.empty()) {
        // Standard input has no name to save a FILE.txt under, so -o without a FILE is an error
        // even when input is piped.
        if (inputIsTerminal || !options.outputDir.empty()) return usageError("no FILE given");
        options.files.push_back("-");
        // With -t the input is only decoded, so standard output is not asked for.
        options.toStdout = !options.test;
    }
    if (options.toStdout && !options.outputDir.empty())
        return usageError("-c writes to standard output: -o has no folder to save in");
    for (const std::string& file : options.files) {
        if (file == "-" && !options.toStdout && !options.test)
            return usageError("'-' (standard input) needs -c: there is no FILE.txt to save");
    }
    return parsed;
}

}  // namespace z80::cli
