/*
 * Checks how the remote config wrapper reacts to the client's dependency state and fetch outcome.
 * A test prepares the client, starts the wrapper with Begin or by running a frame, and calls
 * WaitIdle before reading results, because the client works on its own thread. Two values are kept
 * apart: the one the client holds, 10 by default and 30 once a fetch is activated, and the static
 * insertAdCD, which stays 80 in both cases.
 */
#include "remote/GameFirebaseRemoteConfig.h"
#include "engine/base/ProcessState.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <variant>

#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "platform/RemoteConfigClient.h"

namespace quokka::test {
namespace {

using platform::RemoteConfigClient;
using remote::GameFirebaseRemoteConfig;

// Counts the success callback of the wrapper.
class CountingConfig : public GameFirebaseRemoteConfig {
public:
    // Static, so it outlives the components and has to be zeroed in SetUp. Atomic, so an increment
    // from another thread is well defined.
    static inline std::atomic<int> successes{0};
    void Begin() {
        init([] { ++successes; });
    }
};

class RemoteConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ProcessState::Reset();
        CountingConfig::successes = 0;
    }
    void TearDown() override { engine::ProcessState::Reset(); }
    static RemoteConfigClient& Client() { return RemoteConfigClient::Instance(); }
    // Gives -1 for a missing key and for a value of another type alike, so a failed lookup can't
    // be mistaken for 10 or 30.
    static int64_t IntValue(const std::string& key) {
        auto v = Client().GetValue(key);
        return v && std::holds_alternative<int64_t>(*v) ? std::get<int64_t>(*v) : -1;
    }
};

TEST_F(RemoteConfigTest, WithoutTheClientNothingIsFetchedAndTheBuiltInValuesStay) {
    auto* config = engine::SceneObject::Create("remote")->AddComponent<GameFirebaseRemoteConfig>();
    engine::Engine::Frame(0.02f);
    Client().WaitIdle();
    EXPECT_NE(config->dependencyStatus, RemoteConfigClient::Available);
    EXPECT_FALSE(config->isFirebaseInitialized);
    EXPECT_EQ(Client().FetchCount(), 0);
    EXPECT_EQ(IntValue("InsertAdCD"), 10) << "the defaults were handed over";
    EXPECT_EQ(GameFirebaseRemoteConfig::insertAdCD, 80);
}

TEST_F(RemoteConfigTest, ASuccessfulFetchIsActivatedButNotApplied) {
    Client().SetDependencyStatus(RemoteConfigClient::Available);
    Client().SetServerValues({{"InsertAdCD", int64_t{30}}});
    auto* config = engine::SceneObject::Create("remote")->AddComponent<CountingConfig>();
    config->Begin();
    Client().WaitIdle();
    EXPECT_TRUE(config->isFirebaseInitialized);
    EXPECT_EQ(Client().FetchCount(), 1);
    EXPECT_EQ(IntValue("InsertAdCD"), 30);
    EXPECT_EQ(CountingConfig::successes, 1);
    EXPECT_EQ(GameFirebaseRemoteConfig::insertAdCD, 80);

    // Runs the completion steps by hand after the fetch has already finished, as a repeated
    // notification would.
    config->FetchComplete({});
    config->onActivateFetchedFinish();
    EXPECT_EQ(CountingConfig::successes, 1) << "the success callback runs at most once";
}

TEST_F(RemoteConfigTest, FailedThrottledOrPendingFetchesCallNothing) {
    struct Case {
        RemoteConfigClient::FetchStatus status;
        RemoteConfigClient::FailureReason reason;
    };
    const Case cases[] = {
        {RemoteConfigClient::FetchStatus::Failure, RemoteConfigClient::FailureReason::Throttled},
        {RemoteConfigClient::FetchStatus::Failure, RemoteConfigClient::FailureReason::Error},
        {RemoteConfigClient::FetchStatus::Pending, RemoteConfigClient::FailureReason::None},
    };
    for (const Case& c : cases) {
        // Each case needs a new client, or FetchCount would run up over the passes instead of
        // being 1 in each. The success count is not zeroed in between, so it must stay 0 across
        // all three cases.
        RemoteConfigClient::Reset();
        Client().SetDependencyStatus(RemoteConfigClient::Available);
        Client().SetServerValues({{"InsertAdCD", int64_t{30}}});
        Client().SetFetchOutcome(c.status, c.reason);
        auto* config = engine::SceneObject::Create("remote")->AddComponent<CountingConfig>();
        config->Begin();
        Client().WaitIdle();
        EXPECT_EQ(Client().FetchCount(), 1);
        EXPECT_EQ(CountingConfig::successes, 0);
        EXPECT_EQ(IntValue("InsertAdCD"), 10) << "nothing activated";
    }
}

TEST_F(RemoteConfigTest, AContinuationAfterTheComponentIsGoneDoesNothing) {
    Client().SetDependencyStatus(RemoteConfigClient::Available);
    // Holds the client's thread so the wrapper's continuations come after the component is gone.
    std::promise<void> gate;
    // A shared_future can be copied into the callback; a plain future can only be moved.
    std::shared_future<void> opened = gate.get_future().share();
    Client().CheckAndFixDependenciesAsync([opened](int) { opened.wait(); });
    auto* config = engine::SceneObject::Create("remote")->AddComponent<CountingConfig>();
    config->Begin();
    // The component has to go while the gate is still closed. If the gate opened first, the fetch
    // could start on a live component and the test would show nothing. WaitIdle comes last, since
    // the client can't become idle while its thread is held.
    engine::Engine::Reset();
    gate.set_value();
    Client().WaitIdle();
    EXPECT_EQ(Client().FetchCount(), 0);
    EXPECT_EQ(CountingConfig::successes, 0);
}

} // namespace
} // namespace quokka::test
