// Event: order, removal and addition from inside a callback, re-entry, shutdown clearing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/Runtime.h"
#include "game/data/Event.h"

TEST(Event, CallsSubscribersInOrderUntilTheyLeave) {
    Event<int> e;
    std::vector<std::string> seen;
    e.Invoke(1);  // no subscribers: nothing happens
    const EventToken a = e.Subscribe([&](int v) { seen.push_back(std::string(1, 'a').append(std::to_string(v))); });
    const EventToken b = e.Subscribe([&](int v) { seen.push_back(std::string(1, 'b').append(std::to_string(v))); });
    EXPECT_EQ(e.Subscribe(nullptr), 0u);
    e.Invoke(1);
    EXPECT_TRUE(e.Unsubscribe(a));
    EXPECT_FALSE(e.Unsubscribe(a));
    EXPECT_FALSE(e.Unsubscribe(0));
    e.Invoke(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b1", "b2"}));
    EXPECT_EQ(e.Count(), 1u);
    (void)b;
}

TEST(Event, ChangesFromInsideACallbackAreSafe) {
    Event<> e;
    std::vector<std::string> seen;
    EventToken self = 0, later = 0;
    // Removes itself (its callable must survive its own removal) and a later subscriber, and
    // adds a new one.
    self = e.Subscribe([&, text = std::string("first")] {
        seen.push_back(text);
        e.Unsubscribe(self);
        e.Unsubscribe(later);
        e.Subscribe([&] { seen.push_back("added"); });
    });
    e.Subscribe([&] { seen.push_back("second"); });
    later = e.Subscribe([&] { seen.push_back("removed before its turn"); });
    e.Invoke();
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
    seen.clear();
    e.Invoke();
    EXPECT_EQ(seen, (std::vector<std::string>{"second", "added"}));
}

TEST(Event, CallbackMayRaiseTheEventAgainAndClearIt) {
    Event<int> e;
    std::vector<int> seen;
    e.Subscribe([&](int depth) {
        seen.push_back(depth);
        if (depth < 2) e.Invoke(depth + 1);
    });
    e.Subscribe([&](int depth) {
        seen.push_back(100 + depth);
        if (depth == 0) e.Clear();
    });
    e.Invoke(0);
    // The nested raises run in full; the clear in the outermost one ends it.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 102, 101, 100}));
    EXPECT_EQ(e.Count(), 0u);
}

TEST(Event, ShutdownDropsTheSubscribersOfAStaticEvent) {
    static Event<> staticEvent{true};
    Event<> local;  // not cleared: its owner is in charge
    int calls = 0;
    {
        eng::Runtime runtime;
        staticEvent.Subscribe([&] { ++calls; });
        local.Subscribe([&] { ++calls; });
    }
    staticEvent.Invoke();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(staticEvent.Count(), 0u);
    EXPECT_EQ(local.Count(), 1u);
    {
        eng::Runtime runtime;  // the next run clears again
        staticEvent.Subscribe([&] { ++calls; });
    }
    EXPECT_EQ(staticEvent.Count(), 0u);
}
