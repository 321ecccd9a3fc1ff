#pragma once

#include <cstddef>

// What a program that writes files sets up first, and what it may ask about its open
// files. One implementation per platform (process_setup_posix.cpp, _win32.cpp).

namespace z80 {

// Called first thing, before any file is opened:
// - a standard descriptor (0, 1, 2) that is closed is opened on the null device, so that
//   no file opened later can take its number and receive what is meant for that stream (a
//   warning written into some FILE.txt). It is opened in the mode the stream is not used
//   in, so that reading or writing it still fails as on a closed stream.
// - a file-size limit makes the write that passes it fail ("File too large") instead of
//   ending the process, so that one file fails and the others go on.
// Windows needs neither: no file ever becomes a standard handle, and writing to an
// invalid one fails. False when the descriptors could not be made safe.
bool prepareProcessForFiles();

// How many more files the process may have open at once (the descriptor limit less those
// open now); a very large number where the system sets no such limit (Windows).
std::size_t filesStillOpenable();

// Whether standard input, output or error is a terminal (Windows: a console): a
// person types into it, or reads it as it is written.
bool standardInputIsTerminal();
bool standardOutputIsTerminal();
bool standardErrorIsTerminal();

}  // namespace z80
