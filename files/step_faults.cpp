#include "files/step_faults.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace z80 {
namespace {

struct Installed {
    StepHook hook;
    std::array<std::atomic<std::uint64_t>, 8> taken{};
};

static_assert(static_cast<std::size_t>(FileStep::Rename) + 1 ==
              std::tuple_size_v<decltype(Installed::taken)>);

std::atomic<bool> armed{false};
std::mutex installedLock;
std::shared_ptr<Installed> installed;  // under installedLock

}  // namespace

void installStepHook(StepHook hook) {
    std::shared_ptr<Installed> next;
    if (hook) {
        next = std::make_shared<Installed>();
        next->hook = std::move(hook);
    }
    const std::lock_guard hold(installedLock);
    installed = std::move(next);
    armed.store(installed != nullptr);
}

FileError faultAtStep(FileStep step, const std::string& path) {
    if (!armed.load(std::memory_order_relaxed)) return {};
    std::shared_ptr<Installed> current;
    {
        const std::lock_guard hold(installedLock);
        current = installed;
    }
    if (!current) return {};
    // The hook runs outside the lock, so that a step made to wait holds no other step.
    const std::uint64_t nth = ++current->taken[static_cast<std::size_t>(step)];
    return current->hook(step, nth, path);
}

}  // namespace z80
