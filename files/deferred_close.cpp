#include "files/deferred_close.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace z80 {
namespace {

// Each one waiting holds a handle: few, beside the limit on open files.
constexpr std::size_t kMostWaiting = 16;

// Never destroyed, and its thread never joined: a close that hangs (a share that stopped
// answering) must not hold up the end of the process, where the system closes whatever is
// still waiting.
struct Closer {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<File> waiting;
    bool closing = false;  // the thread is closing one, outside the lock
    bool started = false;
    bool refused = false;  // no thread could be had

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return !waiting.empty(); });
            File file = std::move(waiting.front());
            waiting.pop_front();
            closing = true;
            lock.unlock();
            FileError ignored;  // only ever a file that was read or replaced already
            file.close(ignored);
            lock.lock();
            closing = false;
            changed.notify_all();
        }
    }
};

Closer& closer() {
    static Closer* const instance = new Closer;
    return *instance;
}

}  // namespace

void closeLater(File file) {
    if (!file.isOpen()) return;
    Closer& c = closer();
    {
        const std::lock_guard lock(c.mutex);
        if (!c.refused && c.waiting.size() < kMostWaiting) {
            try {
                if (!c.started) {
                    std::thread([&c] { c.run(); }).detach();
                    c.started = true;
                }
                c.waiting.push_back(std::move(file));
                c.changed.notify_all();
                return;
            } catch (const std::exception&) {
                // No thread (a process limit) or no memory to queue it: closed here.
                c.refused = !c.started;
            }
        }
    }
    FileError ignored;
    file.close(ignored);
}

void waitForLaterCloses() {
    Closer& c = closer();
    std::unique_lock lock(c.mutex);
    c.changed.wait(lock, [&] { return c.waiting.empty() && !c.closing; });
}

}  // namespace z80
