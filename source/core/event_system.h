#pragma once
// Synchronous events: a broadcaster hands an event to each of its listeners
// in the order they were added, before BroadcastEvent returns. Nothing is
// queued and nothing crosses threads; an event is a local value of its raiser
// and lives only for the broadcast.

#include "grellwick/core/gw_defines.h"
#include "grellwick/core/gw_error.h"

#include <type_traits>
#include <vector>

namespace Corvanix::Core {

class Event {
public:
    explicit Event(int32 eventType) : mEventType(eventType) {}
    virtual ~Event() = default;

    int32 GetEventType() const { return mEventType; }

    // The event as its own class T. An event of another class is reported and
    // answered with a default T, so a listener that guessed wrong never reads
    // another class's memory.
    template <typename T>
    const T& As() const
    {
        if (const T* event = dynamic_cast<const T*>(this)) {
            return *event;
        }
        return MismatchedEvent<T>();
    }
    template <typename T>
    T& As()
    {
        if (T* event = dynamic_cast<T*>(this)) {
            return *event;
        }
        return MismatchedEvent<T>();
    }

private:
    template <typename T>
    static T& MismatchedEvent()
    {
        static_assert(std::is_base_of_v<Event, T> && std::is_default_constructible_v<T>,
                      "events read with As are default constructible");
        ReportMismatchedEvent();
        // Renewed for every mismatch so that no caller sees another's changes.
        static T standIn;
        standIn = T();
        return standIn;
    }
    static void ReportMismatchedEvent();

    int32 mEventType;
};

class EventListener {
public:
    virtual ~EventListener() = default;
    virtual void OnHandleEvent(const Event& event) = 0;
};

// Holds listener pointers without owning them. Listeners may add and remove
// listeners of the broadcaster that is calling them: a listener removed
// during a broadcast is not called after its removal, one added during a
// broadcast is first called by the next broadcast, and every other listener
// is called exactly once. A listener may also broadcast again on the same
// broadcaster; that inner broadcast follows the same rules.
class EventBroadcaster : public Grellwick::Core::Noncopyable {
public:
    EventBroadcaster() = default;
    // Listeners are not notified.
    virtual ~EventBroadcaster() = default;

    // No duplicate check: a listener added twice is called twice per event.
    void AddEventListener(EventListener* listener);
    // Removes every entry of the listener; an absent listener is ignored.
    void RemoveEventListener(EventListener* listener);
    void BroadcastEvent(const Event& event);

private:
    // In adding order. While a broadcast runs, removed entries are set to null
    // instead of erased, so that positions stay put; the outermost broadcast
    // erases them when it ends.
    std::vector<EventListener*> mListeners;
    int mBroadcastDepth = 0;
};

} // namespace Corvanix::Core
