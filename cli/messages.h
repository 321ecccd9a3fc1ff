#pragma once

#include <string>

#include "files/file_error.h"

namespace z80::cli {

// A path as it may be shown on a terminal: control characters (C0, DEL, C1) and bytes
// that are not UTF-8 are written as \xHH, so that a name cannot move the cursor, change
// colours or split a message line.
std::string shownPath(const std::string& path);

// "z80recode-cli: PATH: text" with its line end, for standard error.
std::string messageLine(const std::string& path, const std::string& text);

// The same with the words textOf (files/file_error.h) gives for error.
std::string messageLine(const std::string& path, const FileError& error);

// Writes text to standard error in one piece, so that lines never mix.
void printError(const std::string& text);

// "z80recode-cli: out of memory", written without taking any memory.
void printOutOfMemory();

}  // namespace z80::cli
