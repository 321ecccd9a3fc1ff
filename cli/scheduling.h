#pragma once

// How a batch's conversions are run: on how many threads, in what order their outcomes are
// reported, and within what limits.

#include <functional>

#include "cli/convert.h"
#include "cli/recursive_walk.h"

namespace z80::cli {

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

// jobs, cut to what the limit on open files allows (each conversion holds a few at once),
// but never below 1: a job short of descriptors would fail its file with "Too many open
// files", where fewer jobs convert every file.
unsigned jobsWithinFileLimit(unsigned jobs);

}  // namespace z80::cli
