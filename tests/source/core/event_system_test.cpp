// Synchronous broadcasting: order, duplicates, removal, and listeners that
// change the broadcaster's list while it is calling them.
#include "source/core/event_system.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <string>
#include <vector>

using Corvanix::Core::Event;
using Corvanix::Core::EventBroadcaster;
using Corvanix::Core::EventListener;

namespace {

class PayloadEvent : public Event {
public:
    // The event type is fixed at 7. The default payload of -1 is the value the As test expects
    // when the event is of another class.
    explicit PayloadEvent(int payload = -1) : Event(7), mPayload(payload) {}
    int mPayload;
};

// Writes its name and the event type to a shared log, then runs its action
// the first time only.
class LoggingListener : public EventListener {
public:
    // The log is held by reference, so every test declares it before its listeners, and it
    // outlives them.
    LoggingListener(std::string name, std::vector<std::string>& log) : mName(std::move(name)), mLog(log) {}

    void OnHandleEvent(const Event& event) override
    {
        mLog.push_back(mName + std::to_string(event.GetEventType()));
        // std::exchange empties mAction before the action runs. When the action broadcasts again
        // and the inner broadcast reaches this listener, nothing reruns, so there is no endless
        // recursion. The action may also set other listeners' actions.
        if (std::function<void()> action = std::exchange(mAction, nullptr)) {
            action();
        }
    }

    std::string mName;
    std::vector<std::string>& mLog;
    std::function<void()> mAction;
};

} // namespace

TEST(EventBroadcaster, CallsListenersInAddingOrderAndRemovesEveryEntry)
{
    std::vector<std::string> log;
    LoggingListener first("a", log);
    LoggingListener second("b", log);
    EventBroadcaster broadcaster;
    broadcaster.BroadcastEvent(Event(1)); // no listeners: nothing happens
    EXPECT_TRUE(log.empty());

    broadcaster.AddEventListener(&first);
    broadcaster.AddEventListener(&second);
    // Adding the same listener twice keeps both entries, and each is called in its place, giving
    // a1, b1, a1.
    broadcaster.AddEventListener(&first);
    broadcaster.BroadcastEvent(Event(1));
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a1"}));

    log.clear();
    // One removal drops both entries of first. Removing a listener that was never added changes
    // nothing.
    broadcaster.RemoveEventListener(&first);
    LoggingListener absent("x", log);
    broadcaster.RemoveEventListener(&absent);
    broadcaster.BroadcastEvent(Event(2));
    EXPECT_EQ(log, (std::vector<std::string>{"b2"}));
}

TEST(EventBroadcaster, DestroyingItLeavesListenersUntold)
{
    std::vector<std::string> log;
    LoggingListener listener("a", log);
    {
        EventBroadcaster broadcaster;
        // The listener outlives the broadcaster, and the broadcaster's destruction sends it no
        // event.
        broadcaster.AddEventListener(&listener);
    }
    EXPECT_TRUE(log.empty());
}

// Listeners a, b, c are added in that order; during the first broadcast the
// listener named in each case changes the list. Each case lists who is called
// by that broadcast and by the next one.
TEST(EventBroadcaster, ChangesDuringABroadcastKeepEveryRemainingListener)
{
    struct Case {
        const char* name;
        char actor;
        std::function<void(EventBroadcaster&, LoggingListener* listeners[4])> change;
        std::vector<std::string> during;
        std::vector<std::string> next;
    };
    // A listener removed before its turn is skipped at once, as with b in "removes a later one".
    // One removed after its turn is missed only from the next broadcast on. A listener added
    // during a broadcast, even one re-added, goes to the end and is first called by the next
    // broadcast.
    const std::vector<Case> cases = {
        {"removes itself", 'a', [](EventBroadcaster& b, LoggingListener* l[4]) { b.RemoveEventListener(l[0]); },
         {"a1", "b1", "c1"}, {"b2", "c2"}},
        {"removes a later one", 'a', [](EventBroadcaster& b, LoggingListener* l[4]) { b.RemoveEventListener(l[1]); },
         {"a1", "c1"}, {"a2", "c2"}},
        {"removes an earlier one", 'c', [](EventBroadcaster& b, LoggingListener* l[4]) { b.RemoveEventListener(l[0]); },
         {"a1", "b1", "c1"}, {"b2", "c2"}},
        {"removes everyone", 'b',
         [](EventBroadcaster& b, LoggingListener* l[4]) {
             for (int index = 0; index < 3; ++index) {
                 b.RemoveEventListener(l[index]);
             }
         },
         {"a1", "b1"}, {}},
        {"adds one", 'b', [](EventBroadcaster& b, LoggingListener* l[4]) { b.AddEventListener(l[3]); },
         {"a1", "b1", "c1"}, {"a2", "b2", "c2", "d2"}},
        {"adds one and removes it", 'a',
         [](EventBroadcaster& b, LoggingListener* l[4]) {
             b.AddEventListener(l[3]);
             b.RemoveEventListener(l[3]);
         },
         {"a1", "b1", "c1"}, {"a2", "b2", "c2"}},
        {"re-adds a removed one", 'a',
         [](EventBroadcaster& b, LoggingListener* l[4]) {
             b.RemoveEventListener(l[1]);
             b.AddEventListener(l[1]);
         },
         {"a1", "c1"}, {"a2", "c2", "b2"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<std::string> log;
        LoggingListener a("a", log), b("b", log), c("c", log), d("d", log);
        LoggingListener* listeners[4] = {&a, &b, &c, &d};
        EventBroadcaster broadcaster;
        for (int index = 0; index < 3; ++index) {
            broadcaster.AddEventListener(listeners[index]);
        }
        // The actor letter becomes an index by offset from 'a'; for example, 'c' - 'a' is 2.
        LoggingListener& actor = *listeners[test.actor - 'a'];
        // The action captures the case and the broadcaster by reference. It runs once, during the
        // first broadcast only, because OnHandleEvent empties it before running it.
        actor.mAction = [&] { test.change(broadcaster, listeners); };
        broadcaster.BroadcastEvent(Event(1));
        EXPECT_EQ(log, test.during);
        log.clear();
        broadcaster.BroadcastEvent(Event(2));
        EXPECT_EQ(log, test.next);
    }
}

TEST(EventBroadcaster, AListenerMayBroadcastAgainAndRemoveDuringTheInnerBroadcast)
{
    std::vector<std::string> log;
    LoggingListener a("a", log), b("b", log), c("c", log);
    EventBroadcaster broadcaster;
    broadcaster.AddEventListener(&a);
    broadcaster.AddEventListener(&b);
    broadcaster.AddEventListener(&c);
    a.mAction = [&] {
        // b's action is set inside a's, so it fires when the inner Event 5 reaches b, and it
        // removes c before either broadcast gets to c.
        b.mAction = [&] { broadcaster.RemoveEventListener(&c); };
        broadcaster.BroadcastEvent(Event(5));
    };
    broadcaster.BroadcastEvent(Event(1));
    // The inner event reaches a and b; c left during it and misses the outer one too.
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "a5", "b5", "b1"}));
    log.clear();
    broadcaster.BroadcastEvent(Event(2));
    EXPECT_EQ(log, (std::vector<std::string>{"a2", "b2"}));
}

TEST(Event, AsReadsThePayloadOrReportsAnotherClass)
{
    const PayloadEvent event(42);
    const Event& plain = event;
    EXPECT_EQ(plain.GetEventType(), 7);
    VellmaraTest::ErrorRecorder errors;
    // As on an object that really is a PayloadEvent returns its payload and reports nothing.
    EXPECT_EQ(plain.As<PayloadEvent>().mPayload, 42);
    EXPECT_TRUE(errors.Empty());

    Event other(3);
    EXPECT_EQ(other.As<PayloadEvent>().mPayload, -1); // a default stand-in
    other.As<PayloadEvent>().mPayload = 9;
    EXPECT_EQ(std::as_const(other).As<PayloadEvent>().mPayload, -1);
    // Three errors: one for each As call on the plain Event, including the non-const one whose
    // write of 9 does not show through the later const read.
    EXPECT_EQ(errors.Count(), 3u);
    EXPECT_TRUE(errors.Contains("Error: Expected an object of this Type."));
}
