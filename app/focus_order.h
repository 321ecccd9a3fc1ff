#pragma once

#include <cstddef>

// The window's own Tab order, whatever the toolkit: among the tab stops, in their order,
// Tab goes to the next one and Shift+Tab to the one before, wrapping round at the ends.

namespace z80::focus {

// Means that no stop has the focus.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The stop that gets the focus, of `count` stops (count > 0), when `current` has it (or
// kNone): with no focus, Tab gives it to the first stop and Shift+Tab to the last.
constexpr std::size_t nextTabStop(std::size_t count, std::size_t current, bool forward) {
    if (current >= count) return forward ? 0 : count - 1;
    if (forward) return current + 1 == count ? 0 : current + 1;
    return current == 0 ? count - 1 : current - 1;
}

}  // namespace z80::focus
