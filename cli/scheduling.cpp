#include "cli/scheduling.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "cli/messages.h"
#include "files/process_setup.h"

namespace z80::cli {
namespace {

Outcome outOfMemory(const std::string& path) {
    return {false, messageLine(path, "out of memory")};
}

// convert(source), or the failure to say when there was no memory for it.
Outcome convertOrFail(const std::function<Outcome(const Source&)>& convert, const Source& source) {
    try {
        return source.settled ? *source.settled : convert(source);
    } catch (const std::bad_alloc&) {
        return outOfMemory(source.path);
    }
}

}  // namespace

bool runInOrder(unsigned jobs, const std::function<bool(Source&)>& next,
                const std::function<Outcome(const Source&)>& convert,
                const std::function<void(const Outcome&)>& report) {
    bool allDone = true;
    // The next source, or false at the end; an end for want of memory is a failure.
    auto take = [&](Source& source, std::optional<Outcome>& failure) {
        try {
            return next(source);
        } catch (const std::bad_alloc&) {
            failure = Outcome{false, "z80recode-cli: out of memory\n"};
            return false;
        }
    };
    std::optional<Outcome> failure;
    if (jobs <= 1) {
        for (Source source; take(source, failure);) {
            const Outcome outcome = convertOrFail(convert, source);
            report(outcome);
            allDone = allDone && outcome.done;
        }
        if (failure) report(*failure);
        return allDone && !failure;
    }
    // Outcomes from the first not yet reported on; a source taken is given its place here
    // at once, and its outcome is filled in when it is done.
    std::deque<std::optional<Outcome>> pending;
    std::size_t reported = 0;
    std::size_t taken = 0;
    bool ended = false;
    std::mutex mutex;
    std::condition_variable changed;
    const std::size_t ahead = std::size_t{jobs} * 16;
    auto work = [&] {
        for (;;) {
            Source source;
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return ended || taken - reported < ahead; });
            if (ended) return;
            if (!take(source, failure)) {
                ended = true;
                changed.notify_all();
                return;
            }
            const std::size_t index = taken++;
            pending.emplace_back();
            lock.unlock();
            Outcome outcome = convertOrFail(convert, source);
            lock.lock();
            pending[index - reported] = std::move(outcome);
            changed.notify_all();
        }
    };
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < jobs; ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::exception&) {
            break;  // no more threads to be had (a process limit): the ones there are do it
        }
    }
    if (workers.empty()) return runInOrder(1, next, convert, report);
    for (;;) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] {
            return (!pending.empty() && pending.front()) || (ended && pending.empty());
        });
        if (pending.empty()) break;
        const Outcome outcome = std::move(*pending.front());
        pending.pop_front();
        ++reported;
        changed.notify_all();
        lock.unlock();
        report(outcome);
        allDone = allDone && outcome.done;
    }
    if (failure) report(*failure);
    return allDone && !failure;
}

unsigned jobsWithinFileLimit(unsigned jobs) {
    // A conversion holds its source, FILE.txt's folder and the new file, and for an instant
    // the file it replaces or a second folder; a few more stay open for the whole run
    // (the output folder, a walk's folder, what the C library keeps).
    constexpr std::size_t kFilesPerJob = 4;
    constexpr std::size_t kFilesKept = 8;
    const std::size_t free = filesStillOpenable();
    const std::size_t room = free > kFilesKept ? (free - kFilesKept) / kFilesPerJob : 0;
    return static_cast<unsigned>(std::clamp<std::size_t>(room, 1, jobs));
}

}  // namespace z80::cli
