/*
 * Builds the display text of each byte value once and shares that table with every caller. Later
 * assignments override earlier ones: first plain characters and hex escapes, then the token texts,
 * then the tab.
 */
#include "decode/token_table.h"

namespace z80 {
namespace {

// Texts of the token bytes, from kFirstTokenByte on, in byte order. Mnemonics that take operands
// keep their trailing space.
constexpr const char* kTokens[] = {
    "A",    "ADC ", "ADD ",    "AF'",  "AF",   "AND ",  "B",     "BC",    "BIT ", "C",    "CALL ",
    "CCF",  "CP ",  "CPD",     "CPDR", "CPI",  "CPIR",  "CPL",   "D",     "DAA",  "DE",   "DEC ",
    "DB ",  "DM ",  "DS ",     "DW ",  "DI",   "DISP ", "DJNZ ", "E",     "EI",   "ENT",  "EQU ",
    "EX ",  "EXX",  "H",       "HALT", "HL",   "I",     "IM ",   "IN ",   "INC ", "IND",  "INDR",
    "INI",  "INIR", "IX",      "IY",   "JP ",  "JR ",   "L",     "LD ",   "LDD",  "LDDR", "LDI",
    "LDIR", "M",    "NC",      "NEG",  "NOP",  "NV",    "NZ",    "OR ",   "ORG ", "OTDR", "OTIR",
    "OUT ", "OUTD", "OUTI",    "P",    "PE",   "PO",    "POP ",  "PUSH ", "R",    "RES ", "RET",
    "RETI", "RETN", "RL ",     "RLA",  "RLC ", "RLCA",  "RLD",   "RR ",   "RRA",  "RRC ", "RRCA",
    "RRD",  "RST ", "SBC ",    "SCF",  "SET ", "SLA ",  "SP",    "SRA ",  "SRL ", "SUB ", "V",
    "XOR ", "Z",    "INCBIN ",
};
// A text may have at most 7 characters, trailing space included, to fit a Slot; "INCBIN " uses all
// 7.
static_assert(std::size(kTokens) == kTokenCount, "one text for every token byte");

TokenTable makeTokenTable() {
    static constexpr char kHex[] = "0123456789ABCDEF";
    TokenTable table;
    for (unsigned i = 0; i < 256; ++i) {
        if (i >= 0x20) {
            table[i] = std::string(1, static_cast<char>(i));
        } else {
            // One hex digit below 16, two from there on: byte 5 gives "[#5]", byte 0x1F gives
            // "[#1F]".
            table[i] = "[#";
            if (i >= 16) table[i] += kHex[i >> 4];
            table[i] += kHex[i & 15];
            table[i] += ']';
        }
    }
    // k = 0 puts "A" at 0x80 and k = 101 puts "INCBIN " at 0xE5; bytes from 0xE6 on keep their
    // single character.
    for (unsigned k = 0; k < std::size(kTokens); ++k) table[kFirstTokenByte + k] = kTokens[k];
    // Has to follow the first loop, which gave this byte "[#A]".
    table[0x0A] = std::string(1, '\t');
    return table;
}

}  // namespace

const TokenTable& buildTokenTable() {
    static const TokenTable table = makeTokenTable();
    return table;
}

}  // namespace z80
