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
    std::mutex mutex;  // guards the above
    // One thread at a time takes the next source (a walk may list a folder meanwhile)
    // without holding up the others, which hand in outcomes under mutex.
    std::mutex taking;
    std::condition_variable room;   // for the one taker: fewer than ahead not yet reported
    std::condition_variable front;  // for this thread: the first outcome is in, or the end
    // Each source taken holds its folder open until it is done: no more are taken ahead
    // than the limit on open files leaves room for, beside the jobs' own.
    const std::size_t ahead =
        std::clamp<std::size_t>(filesStillOpenable() / 4, jobs, std::size_t{jobs} * 64);
    constexpr std::size_t kLargestBatch = 32;
    auto work = [&] {
        std::vector<Source> batch;
        for (;;) {
            // A run of sources at a time once the run has shown itself long, so that the
            // threads do not queue for every one; one at a time at first, so that a few
            // FILEs still go to as many threads.
            std::size_t first = 0;
            batch.clear();
            {
                const std::lock_guard taker(taking);
                std::unique_lock lock(mutex);
                room.wait(lock, [&] { return ended || taken - reported < ahead; });
                if (ended) return;
                const std::size_t want =
                    std::min<std::size_t>({kLargestBatch, 1 + taken / (std::size_t{jobs} * 8),
                                           ahead - (taken - reported)});
                lock.unlock();
                bool got = true;
                while (batch.size() < want && (got = take(batch.emplace_back(), failure))) {
                }
                if (!got) batch.pop_back();
                lock.lock();
                first = taken;
                taken += batch.size();
                pending.resize(pending.size() + batch.size());
                if (!got) {
                    ended = true;
                    front.notify_one();
                    room.notify_one();
                }
            }
            for (std::size_t k = 0; k < batch.size(); ++k) {
                Outcome outcome = convertOrFail(convert, batch[k]);
                const std::lock_guard lock(mutex);
                pending[first + k - reported] = std::move(outcome);
                if (first + k == reported) front.notify_one();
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
