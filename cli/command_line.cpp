/*
 * Splits the line in one pass from left to right, with an index that moves on and never back. The
 * program name is skipped by a simpler rule of its own; then each turn of the outer loop builds
 * one argument.
 */
#include "cli/command_line.h"

namespace z80::cli {
namespace {

bool isBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

// The program name: quotes group, and there are no escapes (a path holds no quotes).
std::size_t skipProgramName(std::wstring_view line) {
    std::size_t at = 0;
    bool quoted = false;
    for (; at < line.size(); ++at) {
        if (line[at] == L'"')
            quoted = !quoted;
        else if (!quoted && isBlank(line[at]))
            break;
    }
    return at;
}

}  // namespace

std::vector<CommandArgument> splitCommandLine(std::wstring_view line) {
    std::vector<CommandArgument> arguments;
    std::size_t at = skipProgramName(line);
    for (;;) {
        while (at < line.size() && isBlank(line[at])) ++at;
        if (at == line.size()) break;
        CommandArgument argument;
        bool quoted = false, quotedWildcard = false;
        while (at < line.size() && (quoted || !isBlank(line[at]))) {
            std::size_t backslashes = 0;
            while (at < line.size() && line[at] == L'\\') ++backslashes, ++at;
            if (at < line.size() && line[at] == L'"') {
                argument.text.append(backslashes / 2, L'\\');
                // Three backslashes and a quote give one backslash and a literal quote, and the
                // quoted state stays as it was.
                if (backslashes % 2 == 1) {
                    argument.text += L'"';
                } else if (quoted && at + 1 < line.size() && line[at + 1] == L'"') {
                    argument.text += L'"';
                    ++at;
                    quoted = false;
                } else {
                    quoted = !quoted;
                }
                ++at;
                continue;
            }
            argument.text.append(backslashes, L'\\');
            // The backslashes may have led up to the end of the line or a blank, so both are
            // tested again before a character is read.
            if (at == line.size() || (!quoted && isBlank(line[at]))) break;
            const wchar_t c = line[at++];
            if (c == L'*' || c == L'?') (quoted ? quotedWildcard : argument.hasWildcards) = true;
            argument.text += c;
        }
        if (quotedWildcard) argument.hasWildcards = false;
        // An argument of "" alone arrives here with empty text and is kept.
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

}  // namespace z80::cli
