#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "files/interrupt_cleanup.h"

// The table is read by a signal handler, which may run on any thread at any moment: fixed
// in size, no allocation, and each entry published by an atomic state once it is whole.

namespace z80 {
namespace {

enum SlotState : int { kFree, kFilling, kInFlight };

struct Slot {
    std::atomic<int> state{kFree};
    int folder = -1;
    char name[64] = {};
};

// More than the threads of any batch, each of which has at most one in flight.
constexpr int kSlots = 1024;
Slot slots[kSlots];

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free state");

const int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// An interrupt is being handled: no new temporary file may be made.
std::atomic<bool> ending{false};
// Threads inside registerAndMake's step, where interrupts are held on that thread.
std::atomic<int> making{0};

// Waits (a second at most, for a file system that hangs) until no thread is inside the
// step, so that the file each of them makes is in the table before it is removed.
void stopMaking() {
    ending.store(true);
    for (int i = 0; i < 1000 && making.load() != 0; ++i) {
        struct timespec pause {
            0, 1000000
        };
        ::nanosleep(&pause, nullptr);
    }
}

void removeInFlight() {
    for (Slot& slot : slots) {
        if (slot.state.load() == kInFlight) ::unlinkat(slot.folder, slot.name, 0);
    }
}

void removeInFlightAndReraise(int signal) {
    const int saved = errno;
    stopMaking();
    removeInFlight();
    // The handler was reset as it was entered (SA_RESETHAND), and the signal is held until
    // it returns: the process then ends by it, as if it had never been caught.
    ::raise(signal);
    errno = saved;
}

}  // namespace

TemporaryFileName TemporaryFileName::registerForCleanup(const Folder& folder,
                                                        const std::string& name) {
    TemporaryFileName entry;
    if (name.size() >= sizeof Slot::name) return entry;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
        slots[i].folder = static_cast<int>(folder.handle_);
        std::memcpy(slots[i].name, name.c_str(), name.size() + 1);
        slots[i].state.store(kInFlight);
        entry.slot_ = i;
        break;
    }
    return entry;
}

TemporaryFileName TemporaryFileName::registerAndMake(const Folder& folder, const std::string& name,
                                                     const std::function<bool()>& make,
                                                     bool& made) {
    // Held on this thread through the step, an interrupt is taken by another thread, whose
    // handler then waits for the step (stopMaking), or here once the step is over.
    sigset_t interrupts;
    sigset_t previous;
    sigemptyset(&interrupts);
    for (const int signal : kInterrupts) sigaddset(&interrupts, signal);
    ::pthread_sigmask(SIG_BLOCK, &interrupts, &previous);
    making.fetch_add(1);
    TemporaryFileName entry;
    made = false;
    if (!ending.load()) {
        entry = registerForCleanup(folder, name);
        made = make();
    }
    making.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return entry;
}

void TemporaryFileName::unregister() {
    if (slot_ >= 0) slots[slot_].state.store(kFree);
    slot_ = -1;
}

void installInterruptCleanup() {
    for (const int signal : kInterrupts) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = removeInFlightAndReraise;
        sigemptyset(&action.sa_mask);
        // Every interrupt is held while one is handled, so a second cannot end the process
        // half way through the removing.
        for (const int other : kInterrupts) sigaddset(&action.sa_mask, other);
        action.sa_flags = static_cast<int>(SA_RESETHAND);
        ::sigaction(signal, &action, nullptr);
    }
}

void endProcessRemovingTemporaryFiles(int exitCode) {
    stopMaking();
    removeInFlight();
    ::_exit(exitCode);
}

}  // namespace z80
