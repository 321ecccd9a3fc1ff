#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/convert.h"

namespace z80::cli {

// Runs convert for every index from 0 to count - 1 on up to jobs threads at once, and
// hands each outcome to report in index order, as soon as it and all before it are done.
// True when every conversion was done.
bool runInOrder(std::size_t count, unsigned jobs,
                const std::function<Outcome(std::size_t)>& convert,
                const std::function<void(const Outcome&)>& report);

// The FILEs whose FILE.txt is itself one of the FILEs given, by name or by identity (a
// hard link to the FILE itself excepted: replacing FILE.txt leaves it whole).
std::vector<bool> outputsThatAreInputs(const std::vector<std::string>& files);

}  // namespace z80::cli
