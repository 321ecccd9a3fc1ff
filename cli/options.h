#pragma once

#include <string>
#include <vector>

namespace z80::cli {

struct Options {
    bool lineNumbers = false;
    bool toStdout = false;
    unsigned jobs = 0;  // files converted at once; 0: one per processor
    std::vector<std::string> files;
};

enum class Request { Convert, Help, Version, UsageError };

struct ParsedArguments {
    Request request = Request::Convert;
    Options options;
    std::string problem;  // for a usage error; what it quotes of the arguments is escaped
};

ParsedArguments parseArguments(const std::vector<std::string>& arguments);

extern const char* const kUsage;

}  // namespace z80::cli
