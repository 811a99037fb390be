/*
 * Covers curve evaluation between and beyond keys, and event delivery in a three-level scene. The
 * two small components record what reaches them, so the last test can tell a return value from an
 * actual delivery.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/scene/AnimationCurve.h"
#include "engine/scene/EventSystem.h"
#include "engine/scene/SceneObject.h"

using namespace quokka::engine;

TEST(AnimationCurve, HermiteBetweenKeysFlatOutside) {
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(0.5f), 0);
    AnimationCurve line = AnimationCurve::Linear(0, 0, 2, 4);
    EXPECT_FLOAT_EQ(line.Evaluate(0.5f), 1);
    EXPECT_FLOAT_EQ(line.Evaluate(-1), 0);
    EXPECT_FLOAT_EQ(line.Evaluate(3), 4);
    AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
    EXPECT_FLOAT_EQ(ease.Evaluate(0.5f), 0.5f);
    EXPECT_LT(ease.Evaluate(0.1f), 0.1f) << "starts slowly";
    // The keys are given last first and the middle one is added afterwards, so neither way in may
    // rely on the caller's order.
    AnimationCurve keys({{1, 10, 0, 0}, {0, 0, 0, 0}});
    keys.AddKey({0.5f, 2, 0, 0});
    EXPECT_FLOAT_EQ(keys.Evaluate(0.5f), 2) << "keys are kept in time order";
    EXPECT_FLOAT_EQ(keys.Evaluate(1), 10);
}

namespace {
struct Enter : Component, IPointerEnterHandler {
    int entered = 0;
    void OnPointerEnter() override { ++entered; }
};
struct Receiver : Component, IMessageReceiver {
    std::vector<int> got;
    // The name is checked before the cast, because any_cast throws when the value is not an int.
    bool OnMessage(const std::string& name, const std::any& value) override {
        if (name != "Ping") return false;
        got.push_back(std::any_cast<int>(value));
        return true;
    }
};
class Events : public quokka::test::EngineTest {};
} // namespace

TEST_F(Events, PointerEnterReachesActiveHandlersAndMessagesGoUpwards) {
    SceneObject* top = SceneObject::Create("Top");
    SceneObject* mid = SceneObject::Create("Mid", top);
    SceneObject* leaf = SceneObject::Create("Leaf", mid);
    auto* enter = leaf->AddComponent<Enter>();
    auto* topRx = top->AddComponent<Receiver>();
    auto* midRx = mid->AddComponent<Receiver>();

    EXPECT_TRUE(EventSystem::PointerEnter(leaf));
    EXPECT_EQ(enter->entered, 1);
    enter->SetEnabled(false);
    EXPECT_FALSE(EventSystem::PointerEnter(leaf));

    EXPECT_TRUE(EventSystem::SendMessageUpwards(leaf, "Ping", 3));
    EXPECT_EQ(midRx->got, std::vector<int>{3});
    // The message climbs on after mid has taken it: both receivers get the 3.
    EXPECT_EQ(topRx->got, std::vector<int>{3});
    EXPECT_FALSE(EventSystem::SendMessageUpwards(leaf, "Other", 1));
    enter->SetEnabled(true);
    // The handler is enabled again first, so only the inactive parent can account for the refusal.
    mid->SetActive(false);
    EXPECT_FALSE(EventSystem::PointerEnter(leaf));
}
