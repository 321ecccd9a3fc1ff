// The converter's options as parsed: the one table read the way getopt_long reads its
// own (shortened long options, values after "=" or in the next argument, grouped short
// options), and every usage error in one line.

#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace z80::cli {
namespace {

// What parsing set, in a line that a failed check shows whole.
std::string summary(const ParsedArguments& parsed) {
    if (parsed.request == Request::UsageError) return "error: " + parsed.problem;
    if (parsed.request == Request::Help) return "help";
    if (parsed.request == Request::Version) return "version";
    const Options& o = parsed.options;
    std::string s;
    if (o.lineNumbers) s += "n ";
    if (o.toStdout) s += "c ";
    if (!o.outputDir.empty()) s += "o=" + o.outputDir + " ";
    if (o.recursive) s += "r ";
    if (o.force) s += "f ";
    if (o.lfLineEnds) s += "lf ";
    if (o.jobs != 0) s += "j=" + std::to_string(o.jobs) + " ";
    if (o.verbosity == Verbosity::Quiet) s += "q ";
    if (o.verbosity == Verbosity::Verbose) s += "v ";
    for (const std::string& file : o.files) s += "[" + file + "]";
    return s;
}

struct Case {
    std::vector<std::string> arguments;
    std::string want;
};

TEST(ParseArguments, ReadsTheOptionsAsGetoptLongDoes) {
    const Case cases[] = {
        {{"-n", "--stdout", "A"}, "n c [A]"},
        {{"--line", "--std", "A"}, "n c [A]"},
        {{"--lf", "A"}, "lf [A]"},  // a whole name, though --line-numbers begins with "l" too
        {{"--l", "A"}, "error: option '--l' is ambiguous; possibilities: '--line-numbers' '--lf'"},
        {{"--ver", "A"},
         "error: option '--ver' is ambiguous; possibilities: '--verbose' '--version'"},
        {{"--vers"}, "version"},
        {{"-V"}, "version"},
        {{"--out=D", "A"}, "o=D [A]"},
        {{"--output-dir", "D", "A"}, "o=D [A]"},
        {{"-oD", "A"}, "o=D [A]"},
        {{"-ro", "D", "A"}, "o=D r [A]"},
        {{"-o", "-n", "A"}, "o=-n [A]"},  // a value is taken as it is
        {{"--output-dir=", "A"}, "error: --output-dir needs a folder"},
        {{"A", "-o"}, "error: -o needs a folder"},
        {{"-c", "-o", "D", "A"},
         "error: -c writes to standard output: -o has no folder to save in"},
        {{"--jo=3", "A"}, "j=3 [A]"},
        {{"-fj", "2", "A"}, "f j=2 [A]"},
        {{"A", "--jobs"}, "error: --jobs needs a number of files from 1 to 4096"},
        {{"--force=yes", "A"}, "error: option '--force' takes no value"},
        {{"--=x", "A"}, "error: unknown option --=x"},
        {{"--bogus=1", "A"}, "error: unknown option --bogus=1"},
        {{"-vq", "A"}, "q [A]"},  // the last one counts
        {{"-qv", "A"}, "v [A]"},
        {{"--", "-n", "--lf"}, "[-n][--lf]"},
        {{"A", "-h", "--bogus"}, "help"},
#ifdef _WIN32
        {{"A", "/?"}, "help"},
#else
        {{"/?"}, "[/?]"},  // a name like any other
#endif
    };
    for (const Case& c : cases) EXPECT_EQ(summary(parseArguments(c.arguments)), c.want);
}

// Every long option of the table, shortened to its shortest unambiguous beginning.
TEST(ParseArguments, EveryLongOptionMayBeShortened) {
    for (const OptionSpec& option : optionTable()) {
        const std::string full = std::string("--") + option.longName;
        std::vector<std::string> arguments = {full};
        if (option.valueName != nullptr) arguments.push_back("4");
        arguments.push_back("A");
        const std::string want = summary(parseArguments(arguments));
        bool found = false;
        for (std::size_t length = 3; length <= full.size() && !found; ++length) {
            arguments[0] = full.substr(0, length);
            const ParsedArguments parsed = parseArguments(arguments);
            if (parsed.request == Request::UsageError) continue;
            EXPECT_EQ(summary(parsed), want) << arguments[0];
            found = true;
        }
        EXPECT_TRUE(found) << full;
    }
}

}  // namespace
}  // namespace z80::cli
