#pragma once

#include <string>
#include <string_view>
#include <vector>

// How a Windows command line splits into arguments, and which of them name files by
// wildcards. cmd hands a program its command line as typed, `*.S` and all; expanding it
// is the program's business, and only the line itself still shows which parts were quoted.

namespace z80::cli {

struct CommandArgument {
    std::wstring text;
    // A * or ? outside quotes, and none inside them: "*.S" stays a name of its own.
    bool hasWildcards = false;

    bool operator==(const CommandArgument&) const = default;
};

// The arguments after the program name, split by the rules of the C runtime's argv
// (msvcrt.dll): blanks separate arguments outside double quotes; 2n backslashes before a
// quote stand for n and the quote opens or closes a quoted part, 2n+1 for n and a quote;
// "" inside quotes is one quote and ends the quoted part; other backslashes are themselves.
std::vector<CommandArgument> splitCommandLine(std::wstring_view line);

}  // namespace z80::cli
