#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/convert.h"

namespace z80::cli {

// A name as the system compares names: on Windows, whose names ignore case, with its
// ASCII letters in lower case.
std::string asComparedName(std::string name);

// Runs convert for every index from 0 to count - 1 on up to jobs threads at once, and
// hands each outcome to report in index order, as soon as it and all before it are done.
// Where no more threads can be started, it goes on with fewer (at worst this one alone).
// True when every conversion was done.
bool runInOrder(std::size_t count, unsigned jobs,
                const std::function<Outcome(std::size_t)>& convert,
                const std::function<void(const Outcome&)>& report);

// The FILEs in their order, each FILE.txt once: a FILE named again ('a a', 'a ./a', or
// through a linked folder) is left out, since two conversions of it would race to save
// the same FILE.txt. Hard links of other names are kept: each has a FILE.txt of its own.
std::vector<std::string> withoutRepeats(const std::vector<std::string>& files);

// The FILEs whose FILE.txt is itself one of the FILEs given, by name or by identity (a
// hard link to the FILE itself excepted: replacing FILE.txt leaves it whole).
std::vector<bool> outputsThatAreInputs(const std::vector<std::string>& files);

// The same where FILE.txt of files[i] is outputs[i] (an output folder's).
std::vector<bool> outputsThatAreInputs(const std::vector<std::string>& files,
                                       const std::vector<std::string>& outputs);

// jobs, cut to what the limit on open files allows (each conversion holds a few at once),
// but never below 1: a job short of descriptors would fail its file with "Too many open
// files", where fewer jobs convert every file.
unsigned jobsWithinFileLimit(unsigned jobs);

}  // namespace z80::cli
