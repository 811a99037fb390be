/*
 * Checks the interpolation and key order of animation curves, then the mapping of a screen point
 * into a widget's own space through a scaled canvas. The curve tests need no engine, while the
 * canvas test builds a small scene on the engine fixture.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/base/Application.h"
#include "engine/scene/AnimationCurve.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"

using namespace quokka::engine;
using quokka::test::EngineTest;

TEST(AnimationCurve, EaseInOutStartsAndEndsFlatAndHoldsOutside) {
    AnimationCurve c = AnimationCurve::EaseInOut(0, 0, 1, 1);
    EXPECT_FLOAT_EQ(c.Evaluate(-1), 0);
    EXPECT_FLOAT_EQ(c.Evaluate(0), 0);
    EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(c.Evaluate(1), 1);
    EXPECT_FLOAT_EQ(c.Evaluate(2), 1);
    // Flat ends: the first and last tenth cover less than a tenth of the way.
    EXPECT_LT(c.Evaluate(0.1f), 0.05f);
    // A cubic with flat ends gives 3t² - 2t³, so 0.028 at 0.1 and 0.972 at 0.9.
    EXPECT_GT(c.Evaluate(0.9f), 0.95f);
    for (float t = 0; t < 1; t += 0.05f)
        EXPECT_LE(c.Evaluate(t), c.Evaluate(t + 0.05f));
}

TEST(AnimationCurve, LinearKeysInAnyOrderAndNoKeys) {
    EXPECT_FLOAT_EQ(AnimationCurve::Linear(0, 2, 4, 10).Evaluate(1), 4);
    AnimationCurve c;
    EXPECT_FLOAT_EQ(c.Evaluate(0.3f), 0);
    c.AddKey({2, 20, 0, 0});
    c.AddKey({0, 0, 0, 0});
    c.AddKey({1, 5, 0, 0});
    EXPECT_FLOAT_EQ(c.Evaluate(1), 5);
    // Both neighbouring keys are flat, so halfway between them lies their mean: (5 + 20) / 2 =
    // 12.5.
    EXPECT_FLOAT_EQ(c.Evaluate(1.5f), 12.5f);
    EXPECT_FLOAT_EQ(c.keys().front().time, 0);
}

class CanvasPointTest : public EngineTest {};

TEST_F(CanvasPointTest, ScreenPointsLandOnTheScaledCanvasAndInTheWidgetsSpace) {
    Screen::SetSize(540, 960); // half the reference size: two canvas units a pixel
    SceneObject* canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>();
    SceneObject* panel = SceneObject::Create("Panel", canvas);
    panel->transform().SetLocalPosition({100, -200, 0});
    auto* rect = panel->AddComponent<RectTransform>();
    // The middle pixel is the canvas origin; taking off the panel's (100, -200) leaves (-100,
    // 200).
    Vec2 centre = RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, {270, 480});
    EXPECT_FLOAT_EQ(centre.x, -100);
    EXPECT_FLOAT_EQ(centre.y, 200);
    Vec2 corner = RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, {540, 960});
    EXPECT_FLOAT_EQ(corner.x, 540 - 100);
    EXPECT_FLOAT_EQ(corner.y, 960 + 200);
    // The size is set by a static call and not on the scene, so the test puts it back.
    Screen::SetSize(1080, 1920);
}
