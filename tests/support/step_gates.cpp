/*
 * Makes chosen file steps fail or pause through the installed step hook. Tests register failures
 * and gates by step and count, and onStep looks them up under the same lock. One condition
 * variable wakes both paused steps and waiting tests.
 */
#include "tests/support/step_gates.h"

namespace z80::test {

StepGates::StepGates() {
    installStepHook(
        [this](FileStep step, std::uint64_t nth, const std::string&) { return onStep(step, nth); });
}

StepGates::~StepGates() {
    {
        const std::lock_guard hold(lock_);
        ending_ = true;
        changed_.notify_all();
    }
    // Runs with lock_ released, since a paused onStep must retake it to return.
    installStepHook({});  // returns once no step is inside onStep
}

void StepGates::fail(FileStep step, std::uint64_t nth, FileError error) {
    const std::lock_guard hold(lock_);
    failures_[{step, nth}] = error;
}

void StepGates::close(FileStep step, std::uint64_t nth) {
    const std::lock_guard hold(lock_);
    closed_.insert({step, nth});
}

void StepGates::open(FileStep step, std::uint64_t nth) {
    const std::lock_guard hold(lock_);
    closed_.erase({step, nth});
    changed_.notify_all();
}

bool StepGates::waitUntilWaiting(FileStep step, std::uint64_t nth, std::chrono::seconds limit) {
    std::unique_lock hold(lock_);
    return changed_.wait_for(hold, limit, [&] { return waiting_.count({step, nth}) > 0; });
}

std::uint64_t StepGates::taken(FileStep step) const {
    const std::lock_guard hold(lock_);
    const auto found = taken_.find(step);
    return found == taken_.end() ? 0 : found->second;
}

FileError StepGates::onStep(FileStep step, std::uint64_t nth) {
    std::unique_lock hold(lock_);
    // Keeps the highest count, whatever order calls get the lock in: 3 then 2 leaves 3.
    taken_[step] = nth > taken_[step] ? nth : taken_[step];
    const Key key{step, nth};
    if (closed_.count(key) > 0) {
        waiting_.insert(key);
        changed_.notify_all();
        changed_.wait(hold, [&] { return ending_ || closed_.count(key) == 0; });
        waiting_.erase(key);
    }
    // Looked up after the gate, so a failure set while the step waits still takes effect.
    const auto failure = failures_.find(key);
    const FileError fault = failure == failures_.end() ? FileError{} : failure->second;
    return fault;
}

}  // namespace z80::test
