/*
 * Events wait in arrival order; taking one moves it into a single slot that holds its data until
 * replaced.
 */
#include "app/event_queue.h"

#include <deque>
#include <utility>

namespace z80 {
namespace {

struct Event {
    EventKind kind;
    std::string dropData;
};

std::deque<Event> queued;
Event current{EventKind::Other, {}};

}  // namespace

void queueEvent(EventKind kind, std::string dropData) {
    queued.push_back({kind, std::move(dropData)});
}

EventKind takeQueuedEvent() {
    // Done first, so that an empty queue leaves no earlier drop's data behind.
    releaseCurrentEvent();
    if (queued.empty()) return EventKind::Other;
    current = std::move(queued.front());
    queued.pop_front();
    return current.kind;
}

void releaseCurrentEvent() {
    current = {EventKind::Other, {}};
}

bool hasQueuedEvent() {
    return !queued.empty();
}

// A reference into the slot itself: the next take, release or clear changes it.
const std::string& currentDropData() {
    return current.dropData;
}

void clearEventQueue() {
    queued.clear();
    current = {EventKind::Other, {}};
}

}  // namespace z80
