/*
 * Keeps the listener list safe to change during a broadcast: removals made mid-broadcast only null
 * out entries, and the list is compacted when the outermost broadcast ends.
 */
#include "source/core/event_system.h"

#include <algorithm>

namespace Corvanix::Core {

void Event::ReportMismatchedEvent()
{
    Grellwick::Core::Error::TriggerError(__FILE__, __LINE__, "Error: Expected an object of this Type.");
}

void EventBroadcaster::AddEventListener(EventListener* listener) { mListeners.push_back(listener); }

void EventBroadcaster::RemoveEventListener(EventListener* listener)
{
    if (mBroadcastDepth > 0) {
        // Nulls every matching entry, so a listener added twice is silenced at both positions.
        std::replace(mListeners.begin(), mListeners.end(), listener, static_cast<EventListener*>(nullptr));
    }
    else {
        std::erase(mListeners, listener);
    }
}

void EventBroadcaster::BroadcastEvent(const Event& event)
{
    ++mBroadcastDepth;
    // Listeners added by a listener land past this count and wait for the next event.
    const size_t count = mListeners.size();
    for (size_t index = 0; index < count; ++index) {
        // The loop indexes rather than holding iterators, because a listener that adds a listener
        // may reallocate mListeners mid-loop.
        if (EventListener* listener = mListeners[index]) {
            listener->OnHandleEvent(event);
        }
    }
    if (--mBroadcastDepth == 0) {
        // Only the outermost level compacts the list, since erasing at an inner level would shift
        // positions that an outer loop is still walking.
        std::erase(mListeners, nullptr);
    }
}

} // namespace Corvanix::Core
