#include "files/step_faults.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace z80 {
namespace {

struct Installed {
    StepHook hook;
    std::array<std::atomic<std::uint64_t>, 9> taken{};
    int calls = 0;  // of hook, running now (under installedLock)
};

static_assert(static_cast<std::size_t>(FileStep::RenameAgain) + 1 ==
              std::tuple_size_v<decltype(Installed::taken)>);

std::atomic<bool> armed{false};
std::mutex installedLock;
std::condition_variable callEnded;
std::shared_ptr<Installed> installed;  // under installedLock

}  // namespace

void installStepHook(StepHook hook) {
    std::shared_ptr<Installed> next;
    if (hook) {
        next = std::make_shared<Installed>();
        next->hook = std::move(hook);
    }
    std::unique_lock hold(installedLock);
    const std::shared_ptr<Installed> previous = std::move(installed);
    installed = std::move(next);
    armed.store(installed != nullptr);
    // The hook removed may belong to an object about to go: no call of it may outlive this.
    if (previous) callEnded.wait(hold, [&] { return previous->calls == 0; });
}

FileError faultAtStep(FileStep step, const std::string& path) {
    if (!armed.load(std::memory_order_relaxed)) return {};
    std::shared_ptr<Installed> current;
    {
        const std::lock_guard hold(installedLock);
        current = installed;
        if (!current) return {};
        ++current->calls;
    }
    // The hook runs outside the lock, so that a step made to wait holds no other step.
    const std::uint64_t nth = ++current->taken[static_cast<std::size_t>(step)];
    const FileError fault = current->hook(step, nth, path);
    const std::lock_guard hold(installedLock);
    --current->calls;
    callEnded.notify_all();
    return fault;
}

}  // namespace z80
