#include "decode/token_table.h"

#include <gtest/gtest.h>

#include <string>

namespace z80 {
namespace {

std::string byteString(unsigned value) {
    return std::string(1, static_cast<char>(value));
}

struct Entry {
    unsigned byte;
    std::string text;
};

TEST(TokenTable, MatchesTheVocabulary) {
    // The samples sit mostly at the edges of ranges, such as 0x7F and 0x80 or 0xE5 and 0xE6, where
    // an entry off by one would show.
    const Entry cases[] = {
        {0x00, "[#0]"},
        {0x01, "[#1]"},
        {0x09, "[#9]"},
        {0x0A, "\t"},
        {0x0B, "[#B]"},
        {0x0D, "[#D]"},
        {0x0F, "[#F]"},
        {0x10, "[#10]"},
        {0x1F, "[#1F]"},
        {0x20, " "},
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "A"},
        {0x81, "ADC "},
        {0x83, "AF'"},
        {0x8F, "CPI"},
        {0x95, "DEC "},
        {0x96, "DB "},
        {0x9B, "DISP "},
        {0x9F, "ENT"},
        {0xA0, "EQU "},
        {0xAF, "IY"},
        {0xB3, "LD "},
        {0xB7, "LDIR"},
        {0xBC, "NV"},
        {0xBF, "ORG "},
        {0xC9, "PUSH "},
        {0xCF, "RL "},
        {0xD9, "RST "},
        {0xDF, "SRA "},
        {0xE0, "SRL "},
        {0xE4, "Z"},
        {0xE5, "INCBIN "},
        {0xE6, byteString(0xE6)},
        {0xFF, byteString(0xFF)},
    };
    const TokenTable& table = buildTokenTable();
    for (const Entry& entry : cases) {
        // The trace shows the byte in decimal, so 0xB3 appears as 179.
        SCOPED_TRACE(entry.byte);
        EXPECT_EQ(table[entry.byte], entry.text);
    }
}

// Every byte below 20 hex as the vocabulary writes it out: its code in upper-case hex with
// no leading zero, but for the line feed, which stands for a tab.
TEST(TokenTable, ControlBytesShowTheirCode) {
    const char* const expected[0x20] = {
        "[#0]",  "[#1]",  "[#2]",  "[#3]",  "[#4]",  "[#5]",  "[#6]",  "[#7]",
        "[#8]",  "[#9]",  "\t",    "[#B]",  "[#C]",  "[#D]",  "[#E]",  "[#F]",
        "[#10]", "[#11]", "[#12]", "[#13]", "[#14]", "[#15]", "[#16]", "[#17]",
        "[#18]", "[#19]", "[#1A]", "[#1B]", "[#1C]", "[#1D]", "[#1E]", "[#1F]",
    };
    const TokenTable& table = buildTokenTable();
    for (unsigned i = 0; i < 0x20; ++i) EXPECT_EQ(table[i], expected[i]) << i;
}

// Bytes 20 to 7F (the delete character included) and E6 to FF stand for themselves.
TEST(TokenTable, OtherBytesStandForThemselves) {
    static constexpr char kPrintable[] =
        " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
        "abcdefghijklmnopqrstuvwxyz{|}~\x7F";
    static constexpr char kAboveTheTokens[] =
        "\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF"
        "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF";
    static_assert(sizeof kPrintable - 1 == 0x80 - 0x20);
    static_assert(sizeof kAboveTheTokens - 1 == 0x100 - 0xE6);
    const TokenTable& table = buildTokenTable();
    for (unsigned k = 0; k < sizeof kPrintable - 1; ++k)
        EXPECT_EQ(table[0x20 + k], std::string(1, kPrintable[k])) << 0x20 + k;
    for (unsigned k = 0; k < sizeof kAboveTheTokens - 1; ++k)
        EXPECT_EQ(table[0xE6 + k], std::string(1, kAboveTheTokens[k])) << 0xE6 + k;
}

// Every entry is one to seven characters; a token's text never begins with a blank.
TEST(TokenTable, EntriesAreOneToSevenCharacters) {
    const TokenTable& table = buildTokenTable();
    for (unsigned i = 0; i < 0x100; ++i) {
        EXPECT_GE(table[i].size(), 1u) << i;
        EXPECT_LE(table[i].size(), 7u) << i;
    }
    for (unsigned i = 0x80; i <= 0xE5; ++i) EXPECT_NE(table[i].front(), ' ') << i;
}

// The full token list in order, so a shifted or swapped entry anywhere is caught.
TEST(TokenTable, TokensInOrder) {
    const std::string expected =
        "A|ADC |ADD |AF'|AF|AND |B|BC|BIT |C|CALL |CCF|CP |CPD|CPDR|CPI|"
        "CPIR|CPL|D|DAA|DE|DEC |DB |DM |DS |DW |DI|DISP |DJNZ |E|EI|ENT|"
        "EQU |EX |EXX|H|HALT|HL|I|IM |IN |INC |IND|INDR|INI|INIR|IX|IY|"
        "JP |JR |L|LD |LDD|LDDR|LDI|LDIR|M|NC|NEG|NOP|NV|NZ|OR |ORG |"
        "OTDR|OTIR|OUT |OUTD|OUTI|P|PE|PO|POP |PUSH |R|RES |RET|RETI|RETN|RL |"
        "RLA|RLC |RLCA|RLD|RR |RRA|RRC |RRCA|RRD|RST |SBC |SCF|SET |SLA |SP|SRA |"
        "SRL |SUB |V|XOR |Z|INCBIN |";
    std::string joined;
    const TokenTable& table = buildTokenTable();
    // The bar after each entry keeps its end visible, so a lost trailing space or text moved
    // between neighbours changes the joined string.
    for (unsigned i = 0x80; i <= 0xE5; ++i) joined += table[i] + "|";
    EXPECT_EQ(joined, expected);
}

}  // namespace
}  // namespace z80
