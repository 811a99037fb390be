/*
 * Checks the weighted draw of ToolUnit::GetRandomIndex and the bounds of
 * GameObjContainer::GetGameObj. The draw is tested by tallying many results from a seeded
 * generator, exactly where one index must win and within a margin where shares are expected. The
 * container test builds a small scene, so it resets the engine before and after.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "core/GameObjContainer.h"
#include "core/ToolUnit.h"
#include "engine/base/Random.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"

using quokka::core::GameObjContainer;
using quokka::core::ToolUnit;
namespace engine = quokka::engine;

namespace {
std::vector<int> Counts(const std::vector<int>& weights, int draws) {
    // Empty weights still yield index 0, so one slot is kept for it. An index outside the list
    // makes at() throw and fails the test.
    std::vector<int> counts(weights.empty() ? 1 : weights.size());
    for (int i = 0; i < draws; ++i)
        ++counts.at(ToolUnit::GetRandomIndex(weights));
    return counts;
}
} // namespace

TEST(ToolUnit, GetRandomIndexNeverPicksZeroWeights) {
    engine::Random::InitState(7);
    struct Case {
        std::vector<int> weights;
        int only;
    } cases[] = {
        {{0, 0, 5}, 2},
        {{}, 0},
        {{0, 0, 0}, 0},
        {{7}, 0},
        {{0, 4, 0}, 1},
        // A negative weight is bad data and counts as zero.
        {{-5, 2}, 1},
    };
    for (const auto& c : cases) {
        auto counts = Counts(c.weights, 500);
        EXPECT_EQ(counts[c.only], 500) << "weights of size " << c.weights.size() << ", expected " << c.only;
    }
}

TEST(ToolUnit, GetRandomIndexFollowsTheWeights) {
    engine::Random::InitState(11);
    // With weights 3 and 1 the first share is 3/4. Over 40000 draws its standard deviation is
    // about 0.002, so a margin of 0.01 leaves room for chance but not for a wrong split.
    auto counts = Counts({3, 1}, 40000);
    EXPECT_NEAR(counts[0] / 40000.0, 0.75, 0.01);
    EXPECT_NEAR(counts[1] / 40000.0, 0.25, 0.01);

    auto three = Counts({1, 2, 7}, 50000);
    EXPECT_NEAR(three[0] / 50000.0, 0.1, 0.01);
    EXPECT_NEAR(three[1] / 50000.0, 0.2, 0.01);
    EXPECT_NEAR(three[2] / 50000.0, 0.7, 0.01);
}

TEST(ToolUnit, GetRandomIndexSumsBeyondIntRange) {
    engine::Random::InitState(3);
    // The sum is 4294967294, which a 32-bit int can't hold. Both tallies above 1700 of 4000 means
    // an even split.
    auto counts = Counts({INT_MAX, INT_MAX}, 4000);
    EXPECT_GT(counts[0], 1700);
    EXPECT_GT(counts[1], 1700);
}

TEST(GameObjContainer, GetGameObjOutsideTheListIsNothing) {
    engine::Engine::Reset();
    auto* holder = engine::SceneObject::Create("item");
    auto* container = holder->AddComponent<GameObjContainer>();
    auto* a = engine::SceneObject::Create("a", holder);
    auto* b = engine::SceneObject::Create("b", holder);
    container->GameObjList = {a, b};

    EXPECT_EQ(container->GetGameObj(0), a);
    EXPECT_EQ(container->GetGameObj(1, "ignored"), b);
    EXPECT_EQ(container->GetGameObj(-1), nullptr);
    EXPECT_EQ(container->GetGameObj(2), nullptr);

    // The test leaves GameObjList alone, so index 1 is still asked for after its object is
    // destroyed; the lookup must give null once a frame has run.
    engine::Destroy(b);
    engine::Engine::Frame(0.02f);
    EXPECT_EQ(container->GetGameObj(1), nullptr);
    engine::Engine::Reset();
}
