#include "cli/scheduling.h"

#include <algorithm>
#include <atomic>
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
    // Set when memory ran out outside a conversion (taking a source, keeping an outcome):
    // the run ends there with one message, made without memory.
    std::atomic<bool> outOfMemory{false};
    bool allDone = true;
    if (jobs <= 1) {
        try {
            for (Source source; next(source);) {
                const Outcome outcome = convertOrFail(convert, source);
                report(outcome);
                allDone = allDone && outcome.done;
            }
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
        if (outOfMemory) printOutOfMemory();
        return allDone && !outOfMemory;
    }
    // Outcomes from the first not yet reported on; a source taken is given its place here
    // at once, and its outcome is filled in when it is done.
    std::deque<std::optional<Outcome>> pending;
    std::size_t reported = 0;
    std::size_t taken = 0;
    bool ended = false;
    std::mutex mutex;  // guards the above
    // One thread at a time takes the next sources (a walk may list a folder meanwhile)
    // without holding up the others, which hand in outcomes under mutex.
    std::mutex taking;
    std::condition_variable room;   // for the one taker: fewer than ahead not yet reported
    std::condition_variable front;  // for this thread: the first outcome is in, or the end
    // Each source taken holds its folder open until it is done: no more are taken ahead
    // than the limit on open files leaves room for, beside the jobs' own.
    const std::size_t ahead =
        std::clamp<std::size_t>(filesStillOpenable() / 4, jobs, std::size_t{jobs} * 64);
    constexpr std::size_t kLargestBatch = 32;
    // Ends the run for want of memory; what this thread had taken is settled as failed
    // (with no words: there may be no memory for them).
    auto endOutOfMemory = [&](std::size_t first, std::size_t from, std::size_t count) {
        const std::lock_guard lock(mutex);
        for (std::size_t k = from; k < count; ++k)
            pending[first + k - reported] = Outcome{false, {}};
        outOfMemory = true;
        ended = true;
        front.notify_one();
        room.notify_one();
    };
    auto work = [&] {
        std::vector<Source> batch;
        for (;;) {
            // A run of sources at a time once the run has shown itself long, so that the
            // threads do not queue for every one; one at a time at first, so that a few
            // FILEs still go to as many threads.
            std::size_t first = 0;
            std::size_t done = 0;
            bool reserved = false;  // the batch has its places in pending
            batch.clear();
            try {
                {
                    const std::lock_guard taker(taking);
                    std::unique_lock lock(mutex);
                    room.wait(lock, [&] { return ended || taken - reported < ahead; });
                    if (ended) return;
                    const std::size_t want =
                        std::min<std::size_t>({kLargestBatch, 1 + taken / (std::size_t{jobs} * 8),
                                               ahead - (taken - reported)});
                    lock.unlock();
                    bool more = true;
                    try {
                        batch.reserve(want);
                        for (Source source; batch.size() < want && (more = next(source));)
                            batch.push_back(std::move(source));
                    } catch (const std::bad_alloc&) {
                        more = false;
                        outOfMemory = true;
                    }
                    lock.lock();
                    pending.resize(pending.size() + batch.size());
                    first = taken;
                    taken += batch.size();
                    reserved = true;
                    if (!more) {
                        ended = true;
                        front.notify_one();
                    }
                }
                for (; done < batch.size(); ++done) {
                    Outcome outcome = convertOrFail(convert, batch[done]);
                    const std::lock_guard lock(mutex);
                    pending[first + done - reported] = std::move(outcome);
                    if (first + done == reported) front.notify_one();
                }
            } catch (const std::bad_alloc&) {
                endOutOfMemory(first, done, reserved ? batch.size() : 0);
                return;
            }
            if (batch.empty()) return;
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
    try {
        for (;;) {
            std::unique_lock lock(mutex);
            front.wait(lock, [&] {
                return (!pending.empty() && pending.front()) || (ended && pending.empty());
            });
            if (pending.empty()) break;
            const Outcome outcome = std::move(*pending.front());
            pending.pop_front();
            const bool wasFull = taken - reported == ahead;
            ++reported;
            lock.unlock();
            if (wasFull) room.notify_one();
            report(outcome);
            allDone = allDone && outcome.done;
        }
    } catch (const std::bad_alloc&) {
        // No more reports: the workers end with what they hold, and are joined.
        const std::lock_guard lock(mutex);
        outOfMemory = true;
        ended = true;
        room.notify_one();
    }
    workers.clear();
    if (outOfMemory) printOutOfMemory();
    return allDone && !outOfMemory;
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
