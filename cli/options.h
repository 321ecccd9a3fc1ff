#pragma once

#include <span>
#include <string>
#include <vector>

namespace z80::cli {

enum class Verbosity { Quiet, Normal, Verbose };

struct Options {
    bool lineNumbers = false;
    bool toStdout = false;
    bool force = false;       // FILEs named *.txt are converted too
    bool recursive = false;   // a folder given as FILE stands for the files under it
    bool lfLineEnds = false;  // LF instead of CR LF
    bool test = false;        // decode, write nothing, say which sources are damaged
    Verbosity verbosity = Verbosity::Normal;
    unsigned jobs = 0;      // files converted at once; 0: one per processor
    std::string outputDir;  // where FILE.txt goes; empty: beside FILE
    std::vector<std::string> files;
};

enum class Request { Convert, Help, Version, UsageError };

struct ParsedArguments {
    Request request = Request::Convert;
    Options options;
    std::string problem;  // for a usage error; what it quotes of the arguments is escaped
};

// One option of the converter. This table is the one list of them: the parser reads it,
// --help is made from it, and the tests hold the manual page and the shell completions to
// what --help shows.
enum class Option {
    LineNumbers,
    Stdout,
    OutputDir,
    Recursive,
    Force,
    Keep,
    Test,
    Lf,
    Jobs,
    Quiet,
    Verbose,
    Help,
    Version
};

struct OptionSpec {
    Option option;
    char shortName;         // 0 for a long option alone
    const char* longName;   // without its "--"
    const char* valueName;  // the value it takes ("N", "DIR"), or nullptr
    const char* help;
};

std::span<const OptionSpec> optionTable();

// Long options may be shortened to any unambiguous beginning (--out=DIR), as getopt_long
// allows; a value follows "=" or comes as the next argument. On Windows "/?" asks for the
// help, as Windows programs do. Given no FILE, the converter filters standard input to
// standard output, as gzip does, unless standard input is a terminal (nothing would come).
ParsedArguments parseArguments(const std::vector<std::string>& arguments,
                               bool inputIsTerminal = true);

// The --help text.
std::string usageText();

}  // namespace z80::cli
