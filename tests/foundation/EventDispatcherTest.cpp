/*
 * Checks the static event registries: who is called, in which order, and when a registration ends.
 * Each list of argument types has a registry of its own, so the same dispatcher name with other
 * types is a separate world. Listeners are added with an owner object or with nullptr; an owned
 * one ends with its object, an unowned one by Remove or Clear. Many listeners hold references to
 * locals of their test, so the reset around each test must drop them.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/DateTime.h"
#include "engine/base/ProcessState.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "foundation/AsyncTaskScheduler.h"
#include "foundation/EventDispatcher.h"

using namespace quokka::engine;
using namespace quokka::foundation;

namespace {

class EventDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override { ProcessState::Reset(); }
    void TearDown() override { ProcessState::Reset(); }
};

// The callback is kept in a variable because Remove needs the same one to find its entry. Two
// entries give 2 runs; one Remove leaves one entry, so the next trigger makes 3. Removing more
// often than added, or from an unknown event, does nothing.
TEST_F(EventDispatcherTest, ACallbackAddedTwiceRunsTwiceUntilOneRemove) {
    int runs = 0;
    EventDispatcher<>::Func f = [&] { ++runs; };
    EventDispatcher<>::Add("e", nullptr, f);
    EventDispatcher<>::Add("e", nullptr, f);
    EventDispatcher<>::Trigger("e");
    EXPECT_EQ(runs, 2);
    EventDispatcher<>::Remove("e", f);
    EventDispatcher<>::Trigger("e");
    EXPECT_EQ(runs, 3);
    EventDispatcher<>::Remove("e", f);
    EventDispatcher<>::Remove("e", f);
    EventDispatcher<>::Remove("unknown", f);
    EventDispatcher<>::Trigger("e");
    EventDispatcher<>::Trigger("nobody");
    EXPECT_EQ(runs, 3);
    EXPECT_TRUE(EventDispatcher<>::Has("e")); // an emptied chain keeps its entry
}

TEST_F(EventDispatcherTest, CallbacksRunInOrderWithTheirArguments) {
    std::vector<std::string> calls;
    EventDispatcher<std::string, int>::Add(
        "pair", nullptr, [&](std::string s, int i) { calls.push_back(s + std::to_string(i)); });
    EventDispatcher<std::string, int>::Add("pair", nullptr,
                                           [&](std::string s, int) { calls.push_back("second " + s); });
    EventDispatcher<std::string, int>::Trigger("pair", "x", 7);
    EXPECT_EQ(calls, (std::vector<std::string>{"x7", "second x"}));
}

// The sum tells the listeners apart: 1 from the active object and 10 from the inactive one, so 11
// means both ran. No frame passes between Destroy and the next trigger, so the registrations must
// end at once.
TEST_F(EventDispatcherTest, ABoundListenerEndsWithItsObject) {
    int runs = 0;
    auto* go = SceneObject::Create("listener");
    auto* hidden = SceneObject::Create("hidden");
    hidden->SetActive(false);
    EventDispatcher<float>::Func f = [&](float) { ++runs; };
    EventDispatcher<float>::Add("app_resume", go, f);
    EventDispatcher<float>::Add("app_resume", hidden, [&](float) { runs += 10; });
    EventDispatcher<float>::Trigger("app_resume", 1.5f);
    EXPECT_EQ(runs, 11);
    Destroy(go);
    Destroy(hidden); // never active: no OnDestroy, the registration still ends
    EventDispatcher<float>::Trigger("app_resume", 1.5f);
    EXPECT_EQ(runs, 11);
    EventDispatcher<float>::Remove("app_resume", f);
    EXPECT_EQ(EventDispatcher<float>::ListenerCount("app_resume"), 0u);
}

// Exactly 1 rules out two errors: a copied registration would give 2, and a copy whose destruction
// ended the original's would give 0.
TEST_F(EventDispatcherTest, AnInstantiatedCopyCarriesNoRegistration) {
    int runs = 0;
    auto* go = SceneObject::Create("listener");
    EventDispatcher<>::Add("e", go, [&] { ++runs; });
    auto* copy = Instantiate(go);
    Destroy(copy);
    EventDispatcher<>::Trigger("e");
    EXPECT_EQ(runs, 1);
}

TEST_F(EventDispatcherTest, DelayedRaiseUsesTheChainAndArgumentsOfTheRequest) {
    std::vector<std::string> calls;
    // Nobody listens when it is asked for: nothing happens, whoever registers later.
    EventDispatcher<>::TriggerDelayed("late", 2);
    Engine::Advance(1, 0.25f);
    EventDispatcher<>::Add("late", nullptr, [&] { calls.push_back("late"); });
    // Three seconds have now passed in total, beyond the two requested.
    Engine::Advance(2, 0.25f);
    EXPECT_TRUE(calls.empty());

    EventDispatcher<float>::Func first = [&](float v) { calls.push_back("first " + std::to_string(int(v))); };
    EventDispatcher<float>::Add("f", nullptr, first);
    EventDispatcher<float>::TriggerDelayed("f", 3.0f, 1.0f);
    // The request has already captured the chain, so first still runs after its removal, and the
    // listener added next is left out.
    EventDispatcher<float>::Remove("f", first);
    EventDispatcher<float>::Add("f", nullptr, [&](float) { calls.push_back("added after"); });
    Engine::Advance(0.75, 0.25f);
    EXPECT_TRUE(calls.empty());
    Engine::Advance(0.25, 0.25f);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 3"}));
}

// The second Clear must not run the hook again, so the hook goes with the first one. The DateTime
// listener survives because Clear empties only the registry it is called on.
TEST_F(EventDispatcherTest, ClearRunsTheHookOnceAndLeavesTypedRegistries) {
    int hook = 0, plain = 0, fetched = 0;
    EventDispatcher<>::AddOnClear(nullptr, [&] { ++hook; });
    EventDispatcher<>::Add("p", nullptr, [&] { ++plain; });
    EventDispatcher<DateTime>::Add("time_fetched", nullptr, [&](DateTime) { ++fetched; });
    EventDispatcher<>::Clear();
    EventDispatcher<>::Clear();
    EventDispatcher<>::Trigger("p");
    EventDispatcher<DateTime>::Trigger("time_fetched", DateTime(5));
    EXPECT_EQ(hook, 1);
    EXPECT_EQ(plain, 0);
    EXPECT_EQ(fetched, 1);
}

// The exception passes through Trigger to the caller, and the second listener is skipped.
TEST_F(EventDispatcherTest, AThrowingListenerStopsTheChainAndReachesTheRaiser) {
    int after = 0;
    EventDispatcher<>::Add("e", nullptr, [] { throw std::runtime_error("listener failed"); });
    EventDispatcher<>::Add("e", nullptr, [&] { ++after; });
    EXPECT_THROW(EventDispatcher<>::Trigger("e"), std::runtime_error);
    EXPECT_EQ(after, 0);
}

} // namespace
