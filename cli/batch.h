#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "cli/convert.h"
#include "cli/recursive_walk.h"

namespace z80::cli {

// A name as the system compares names: on Windows, whose names ignore case, with its
// ASCII letters in lower case.
std::string asComparedName(std::string name);

// Takes sources from next, one call at a time, and runs convert for each on up to jobs
// threads at once, handing each outcome to report in the order the sources came, as soon
// as it and all before it are done. Only a few sources per thread are taken ahead of what
// has been reported, so memory is the same for any number of them. Where no more threads
// can be started, it goes on with fewer (at worst this one alone). A conversion that runs
// out of memory fails its source; next running out ends the run there, reported. True
// when every conversion was done.
bool runInOrder(unsigned jobs, const std::function<bool(Source&)>& next,
                const std::function<Outcome(const Source&)>& convert,
                const std::function<void(const Outcome&)>& report);

// Where FILE.txt of file goes, the same for every name of that place: the identity of its
// folder and its own name (compared without case on Windows, as its names are), or the
// path itself where the folder cannot be looked at.
using TextFilePlace = std::tuple<bool, std::uint64_t, std::uint64_t, std::string>;
TextFilePlace placeOfTextFile(const std::string& file);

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
