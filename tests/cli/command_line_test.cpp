/*
 * Feeds whole command lines to splitCommandLine and compares the resulting arguments, in order,
 * with a written list. One table covers quotes and backslashes, the other which arguments are
 * marked as wildcards. Each line starts with the program's name, which the expected lists leave
 * out.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace z80::cli {

// For the messages of failed checks.
void PrintTo(const CommandArgument& a, std::ostream* out) {
    *out << '[';
    // The cast keeps one byte of each character, so only ASCII text prints faithfully.
    for (const wchar_t c : a.text) *out << static_cast<char>(c);
    *out << (a.hasWildcards ? "] wild" : "]");
}

namespace {

struct Case {
    const wchar_t* line;
    // An entry written with text alone, such as {L"x"}, expects no wildcard mark.
    std::vector<CommandArgument> want;
};

// Backslashes before a quote pair up: three and a quote give one backslash and a literal quote,
// while two and a quote give one backslash and open or close the quoted part.
TEST(SplitCommandLine, SplitsAsTheCRuntimeDoes) {
    const Case cases[] = {
        {L"z80recode-cli.exe", {}},
        {L"z80recode-cli.exe   ", {}},
        {L"cli GAME.S\tLEVEL2.S", {{L"GAME.S"}, {L"LEVEL2.S"}}},
        {L"\"C:\\Program Files\\z80\\cli.exe\" -n GAME.S", {{L"-n"}, {L"GAME.S"}}},
        {L"cli \"my game.S\" x", {{L"my game.S"}, {L"x"}}},
        {L"cli my\" \"game.S", {{L"my game.S"}}},
        {L"cli \"\"", {{L""}}},
        {L"cli \"open", {{L"open"}}},
        // Backslashes are only special before a quote.
        {L"cli C:\\games\\ x", {{L"C:\\games\\"}, {L"x"}}},
        {L"cli a\\\\\"b c\"", {{L"a\\b c"}}},
        {L"cli a\\\"b", {{L"a\"b"}}},
        {L"cli a\\\\\\\"b", {{L"a\\\"b"}}},
        {L"cli \"C:\\games\\\\\" x", {{L"C:\\games\\"}, {L"x"}}},
        // "" inside quotes: one quote, and the quoted part ends.
        {L"cli \"a\"\"b c\"", {{L"a\"b"}, {L"c"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.line)));
        EXPECT_EQ(splitCommandLine(c.line), c.want);
    }
}

TEST(SplitCommandLine, OnlyUnquotedWildcardsExpand) {
    const Case cases[] = {
        {L"cli *.S ?.S GAME.*", {{L"*.S", true}, {L"?.S", true}, {L"GAME.*", true}}},
        {L"cli \"*.S\" \"?\"", {{L"*.S"}, {L"?"}}},
        {L"cli \"my games\"\\*.S", {{L"my games\\*.S", true}}},
        // A quoted wildcard keeps the whole name literal: a pattern cannot hold both.
        {L"cli \"a*\"*.S", {{L"a**.S"}}},
        {L"cli -j 4 -- *.S", {{L"-j"}, {L"4"}, {L"--"}, {L"*.S", true}}},
        {L"cli\t\"*.S\"x*", {{L"*.Sx*"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.line)));
        EXPECT_EQ(splitCommandLine(c.line), c.want);
    }
}

}  // namespace
}  // namespace z80::cli
