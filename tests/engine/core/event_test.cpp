// Multicast events: snapshot raises, removal rules, weak receivers, forwarding.
#include <gtest/gtest.h>

#include "engine/core/event.h"
#include "support/harness.h"

namespace {

// Exercises eng::Event and eng::EventForward with handlers that append to one list, so the tests
// compare exact calls and their order. Events::Make puts a listener on its own object and connects
// it to the fixture's calls and ev. Both pointers start null, so a listener has to come from Make
// before it can be called.
struct Listener : eng::Component {
    std::vector<std::string>* out = nullptr;
    std::string name;
    eng::Event<int>* event = nullptr;
    void Hit(int v) { out->push_back(name + ":" + std::to_string(v)); }
    void Other(int v) { out->push_back(name + "/other:" + std::to_string(v)); }
    void HitAndLeave(int v) {
        out->push_back(name + ":" + std::to_string(v));
        event->Unsubscribe(this, &Listener::HitAndLeave);
    }
};

// A receiver that is no component, so its lifetime is that of the shared_ptr it is subscribed
// through.
struct Plain {
    std::vector<std::string>* out;
    void Hit(int v) { out->push_back("plain:" + std::to_string(v)); }
};

class Events : public ::testing::Test {
protected:
    Listener* Make(const std::string& name) {
        auto* l = world.engine.CreateObject(name)->AddComponent<Listener>();
        l->out = &calls;
        l->name = name;
        l->event = &ev;
        return l;
    }
    test::World world;
    eng::Event<int> ev;
    std::vector<std::string> calls;
};

TEST_F(Events, RaiseCallsTheListAsItStoodWhenTheRaiseBegan) {
    auto* a = Make("a");
    auto* b = Make("b");
    auto* c = Make("c");
    ev.Subscribe(a, &Listener::Hit);
    ev.Subscribe(b, &Listener::HitAndLeave);  // removes itself during the raise
    ev.Subscribe(c, &Listener::Hit);
    // a handler that adds and removes others during the raise
    ev.SubscribeFn([&](int) {
        // This handler is last in the list, so c has already been called in the first raise and
        // its removal shows only in the second. The entry added for a waits for the second raise
        // too.
        ev.Subscribe(a, &Listener::Other);
        ev.Unsubscribe(c, &Listener::Hit);
    });
    ev.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:1", "b:1", "c:1"}));
    calls.clear();
    ev.Raise(2);
    // b left, c was removed, a's second entry was added (and the lambda ran again, adding another)
    EXPECT_EQ(calls, (std::vector<std::string>{"a:2", "a/other:2"}));
}

TEST_F(Events, UnsubscribeRemovesTheMostRecentEqualEntry) {
    auto* a = Make("a");
    auto* b = Make("b");
    ev.Subscribe(a, &Listener::Hit);
    ev.Subscribe(b, &Listener::Hit);
    ev.Subscribe(a, &Listener::Hit);  // the same pair twice is called twice
    ev.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:1", "b:1", "a:1"}));
    calls.clear();
    // The list is a, b, a. Removing the last entry leaves a, b; removing the first would have
    // given "b:2" before "a:2".
    ev.Unsubscribe(a, &Listener::Hit);
    ev.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:2", "b:2"}));
    calls.clear();
    ev.Unsubscribe(a, &Listener::Other);  // same receiver, other method: nothing
    ev.Unsubscribe(b, &Listener::Other);
    ev.Raise(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:3", "b:3"}));
    calls.clear();
    ev.Unsubscribe(a, &Listener::Hit);
    ev.Unsubscribe(a, &Listener::Hit);  // none left: no change
    ev.Raise(4);
    EXPECT_EQ(calls, (std::vector<std::string>{"b:4"}));
}

TEST_F(Events, DestroyedReceiversAreSkippedAndPruned) {
    auto* a = Make("a");
    auto* b = Make("b");
    ev.Subscribe(a, &Listener::Hit);
    ev.Subscribe(b, &Listener::Hit);
    auto owner = world.engine.CreateObject("owner");
    // A lambda has no receiver of its own, so the reference passed with it ties the entry to
    // owner.
    ev.SubscribeFn([&](int v) { calls.push_back("fn:" + std::to_string(v)); }, eng::Ref<eng::SceneObject>(owner));
    auto plain = std::make_shared<Plain>(Plain{&calls});
    ev.Subscribe(plain, &Plain::Hit);
    EXPECT_EQ(ev.Count(), 4);
    eng::Destroy(&a->object());
    eng::Destroy(owner);
    // Drops the only strong pointer. The event must not keep the object alive, or "plain:1" would
    // appear below.
    plain.reset();
    ev.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"b:1"}));
    // The raise itself removed the three dead entries, taking the count from 4 to 1.
    EXPECT_EQ(ev.Count(), 1);
    // Inactive receivers are still called.
    b->object().SetActive(false);
    ev.Raise(2);
    EXPECT_EQ(calls.back(), "b:2");
}

TEST_F(Events, TokensNestedRaisesAndFailingHandlers) {
    test::LogCapture log;
    eng::Event<int> other;
    auto t1 = ev.SubscribeFn([&](int v) {
        calls.push_back("outer:" + std::to_string(v));
        // The nested raise runs to its end before this handler goes on: raising 1 gives "inner:11"
        // between "outer:1" and "outer-done".
        other.Raise(v + 10);
        calls.push_back("outer-done");
    });
    other.SubscribeFn([&](int v) { calls.push_back("inner:" + std::to_string(v)); });
    // The exception must be logged and not stop the list, so the handler after it still records
    // "last:1".
    ev.SubscribeFn([](int) { throw std::runtime_error("bad handler"); });
    ev.SubscribeFn([&](int v) { calls.push_back("last:" + std::to_string(v)); });
    ev.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"outer:1", "inner:11", "outer-done", "last:1"}));
    EXPECT_TRUE(log.Contains("bad handler"));
    calls.clear();
    // Only the handler behind t1 raised other, so "inner" disappears together with "outer".
    ev.Unsubscribe(t1);
    ev.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"last:2"}));
    eng::Event<> empty;
    empty.Raise();  // nothing to call
}

TEST_F(Events, ForwardingResolvesTheTargetAtEachCall) {
    eng::Event<int> first, second;
    eng::Event<int>* target = nullptr;
    // Captures target by reference, so each call on fwd sees the value it has at that moment.
    eng::EventForward<int> fwd([&] { return target; });
    auto* a = Make("a");
    // The subscription is dropped and not kept for later, as first calls Hit just once below.
    fwd.Subscribe(a, &Listener::Hit);  // no target: nothing happens
    target = &first;
    fwd.Subscribe(a, &Listener::Hit);
    target = &second;
    fwd.Subscribe(a, &Listener::Other);
    first.Raise(1);
    second.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:1", "a/other:2"}));
    // Target is still second, so the entry is removed there; the one in first is untouched.
    fwd.Unsubscribe(a, &Listener::Other);
    calls.clear();
    second.Raise(3);
    EXPECT_TRUE(calls.empty());
}

}  // namespace
