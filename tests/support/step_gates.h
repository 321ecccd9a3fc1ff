#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "files/step_faults.h"

// The fault seam of files/ (files/step_faults.h) as a test uses it: the N-th taking of a step
// fails with a given error, or waits at a gate until the test opens it, so that the orders
// a stalling share gives come out the same every run. Installed for the life of the object;
// its end opens every gate and waits until no step is inside it.

namespace z80::test {

class StepGates {
  public:
    StepGates();
    ~StepGates();
    StepGates(const StepGates&) = delete;
    StepGates& operator=(const StepGates&) = delete;

    // The nth taking of step (1 for the first since this was made) fails with error.
    void fail(FileStep step, std::uint64_t nth, FileError error);

    // The nth taking of step waits until open(step, nth).
    void close(FileStep step, std::uint64_t nth);
    void open(FileStep step, std::uint64_t nth);

    // Waits, up to limit, until a step is waiting at that gate; false if none came.
    bool waitUntilWaiting(FileStep step, std::uint64_t nth,
                          std::chrono::seconds limit = std::chrono::seconds(30));

    // How many times step has been taken so far.
    std::uint64_t taken(FileStep step) const;

  private:
    using Key = std::pair<FileStep, std::uint64_t>;
    FileError onStep(FileStep step, std::uint64_t nth);

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::map<Key, FileError> failures_;
    std::set<Key> closed_;
    std::set<Key> waiting_;
    std::map<FileStep, std::uint64_t> taken_;
    bool ending_ = false;
};

}  // namespace z80::test
