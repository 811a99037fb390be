/*
 * Tests key frame animations from JSON text to the widget's position, rotation, scale and opacity.
 * Start turns a JSON value into text and plays it on the tree under Root, after which the tests
 * step the engine by exact times and compare with worked values. Times in the texts are frames, 24
 * to the second unless fps is given, so a step of 0.25 s is 6 frames. The manager holds the
 * running animations in a shared list, and the fixture resets the process state before and after
 * each of its tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/Application.h"
#include "engine/base/Debug.h"
#include "engine/base/ProcessState.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"
#include "uiframework/InterpolatorFactory.h"
#include "uiframework/KeyFrameAnimation.h"
#include "uiframework/UIAnimationListener.h"
#include "uiframework/UIAnimationManager.h"

using namespace quokka::engine;
using namespace quokka::uiframework;
using nlohmann::json;

namespace {

class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProcessState::Reset();
        // Warnings reach the game log file: keep it in the test program's own home.
        Application::SetPersistentDataPath((std::filesystem::path(std::getenv("HOME")) / "ui-test").string());
        root = SceneObject::Create("Root");
        widget = SceneObject::Create("Widget", root);
        rect = widget->AddComponent<RectTransform>();
        rect->sizeDelta = {100, 100};
        widget->transform().SetLocalPosition({10, 20, 0});
    }
    void TearDown() override { ProcessState::Reset(); }
    std::shared_ptr<KeyFrameAnimation> Start(const json& text) {
        return UIAnimationManager::StartAnimationText(text.dump(), &root->transform());
    }
    float Angle() const {
        float z = widget->transform().localEulerAngles().z;
        return z > 180 ? z - 360 : z;
    }
    Vec3 Pos() const { return widget->transform().localPosition(); }
    SceneObject* root;
    SceneObject* widget;
    RectTransform* rect;
};

TEST(KeyFrameValues, ValueTexts) {
    struct Case {
        json value;
        float expected;
    };
    // In a text like 1-12 the first number is seconds and the second frames: 1 * 24 + 12 = 36. A
    // leading minus is a sign and covers only the seconds, so -1-12 gives -24 + 12 = -12. An empty
    // text is 0.
    for (const Case& c : {Case{"1-12", 36}, Case{"50%", 0.5f}, Case{"-3", -3}, Case{"", 0},
                          Case{" 2.5 ", 2.5f}, Case{4, 4}, Case{"0-8", 8}, Case{"-1-12", -12}})
        EXPECT_FLOAT_EQ(KeyFrameAnimation::ParseValue(c.value), c.expected) << c.value.dump();
}

TEST(KeyFrameValues, Interpolators) {
    // Half way, ease-in 3 gives 0.5^3 = 0.125 and ease-out 2 gives 1 - 0.5^2 = 0.75. A quarter of
    // the way through one sine wave is its peak, 1.
    EXPECT_FLOAT_EQ(InterpolatorFactory::Get("ease-in 3")->Interpolate(0.5f), 0.125f);
    EXPECT_FLOAT_EQ(InterpolatorFactory::Get("ease-out 2")->Interpolate(0.5f), 0.75f);
    EXPECT_FLOAT_EQ(InterpolatorFactory::Get("sin 1")->Interpolate(0.25f), 1.0f);
    EXPECT_FLOAT_EQ(InterpolatorFactory::Get("linear")->Interpolate(0.3f), 0.3f);
    // Unknown and empty names are ease-in-out of power 2.
    for (const char* name : {"bounce", ""}) {
        // The first half is 2 * 0.25^2 = 0.125 and the second mirrors it: 1 - 2 * 0.25^2 = 0.875.
        EXPECT_FLOAT_EQ(InterpolatorFactory::Get(name)->Interpolate(0.25f), 0.125f);
        EXPECT_FLOAT_EQ(InterpolatorFactory::Get(name)->Interpolate(0.75f), 0.875f);
    }
    // Without a power, ease-in gives 1 at each tested point, 0 included, as if the power were 0.
    for (float t : {0.0f, 0.3f, 1.0f})
        EXPECT_FLOAT_EQ(InterpolatorFactory::Get("ease-in")->Interpolate(t), 1.0f);
    EXPECT_EQ(InterpolatorFactory::Get("ease-in 3"), InterpolatorFactory::Get("ease-in 3"));
}

TEST_F(AnimationTest, RotateTrackAtExactFrames) {
    // Rotate keys are pairs of frame and angle. After the 6 frames of delay, each 0.25 s step adds
    // 6 frames: 45 degrees at frame 6 and 90 at frame 12, and the last value then holds.
    Start({{"name", "Widget"},
           {"rotate_frames", {0, 0, 12, 90}},
           {"rotate_interpolator", "linear"},
           {"start_delay", 6}});
    EXPECT_FLOAT_EQ(Angle(), 0);
    Engine::Frame(0.25f); // the delay
    EXPECT_NEAR(Angle(), 0, 1e-4);
    Engine::Frame(0.25f);
    EXPECT_NEAR(Angle(), 45, 1e-3);
    Engine::Frame(0.25f);
    EXPECT_NEAR(Angle(), 90, 1e-3);
    Engine::Frame(0.25f);
    EXPECT_NEAR(Angle(), 90, 1e-3);
}

TEST_F(AnimationTest, AStartDelayHoldsTheFirstKey) {
    // Translate keys are triples of frame, x and y, added to the rest position (10, 20). The first
    // key is applied at once, giving 10 + 30 = 40, and stays through the delay.
    Start({{"name", "Widget"},
           {"start_delay", 6},
           {"translate_frames", {0, 30, 0, 12, 130, 0}},
           {"translate_interpolator", "linear"}});
    EXPECT_FLOAT_EQ(Pos().x, 40);
    Engine::Frame(0.125f);
    EXPECT_FLOAT_EQ(Pos().x, 40);
    Engine::Frame(0.125f);
    EXPECT_FLOAT_EQ(Pos().x, 40);
    Engine::Frame(0.125f); // frame 3 of 12
    EXPECT_FLOAT_EQ(Pos().x, 65);
    EXPECT_FLOAT_EQ(Pos().y, 20);
}

TEST_F(AnimationTest, ATrackLoopsFromItsLastKey) {
    // The last key's frame, 5, is lower than the one before it, which marks a loop: from frame 20
    // the track goes back to frame 5. Frame 22 therefore reads like frame 7, 0.7. At 4 fps each
    // 0.25 s step is one frame.
    auto anim = Start({{"name", "Widget"},
                       {"fps", 4},
                       {"scale_frames", {0, 0, 10, 1, 20, 0, 5, 0.5}},
                       {"scale_interpolator", "linear"}});
    std::vector<std::pair<int, float>> expected{{5, 0.5f},  {10, 1},    {15, 0.5f},
                                                {20, 0.5f}, {22, 0.7f}, {25, 1}};
    int frame = 0;
    for (auto [at, scale] : expected) {
        while (frame < at) {
            Engine::Frame(0.25f);
            ++frame;
        }
        EXPECT_NEAR(widget->transform().localScale().x, scale, 1e-5) << "frame " << at;
    }
    EXPECT_FLOAT_EQ(widget->transform().localScale().z, 1);
}

TEST_F(AnimationTest, RotationCentreAtTheLowerLeftCorner) {
    // The centre is a fraction of the widget's size, with 0, 0 at the lower left. The offset from
    // that corner to the middle, (50, 50), turns by 90 degrees into (-50, 50).
    Start({{"name", "Widget"},
           {"rotate_px", 0},
           {"rotate_py", 0},
           {"rotate_frames", {0, 0, 12, 90}},
           {"rotate_interpolator", "linear"}});
    Engine::Frame(0.5f / 2);
    Engine::Frame(0.5f / 2);
    // The lower-left corner (-40, -30) stays put; the centre moves to (-90, 20).
    EXPECT_NEAR(Pos().x, -90, 1e-3);
    EXPECT_NEAR(Pos().y, 20, 1e-3);
}

TEST_F(AnimationTest, ScaleCentreAndRestScale) {
    widget->transform().SetLocalScale({2, 2, 1});
    Start({{"name", "Widget"},
           {"scale_px", 1},
           {"scale_py", 0.5},
           {"scale_frames", {0, 1, 12, 0.5}},
           {"scale_interpolator", "linear"}});
    Engine::Frame(0.25f);
    Engine::Frame(0.25f);
    // Scaled by half about the right edge's middle: the centre moves right by (1 - 0.5) * 50 * 2.
    EXPECT_FLOAT_EQ(widget->transform().localScale().x, 1.0f);
    // The right edge's middle lies at 10 + 50 * 2 = 110 and must not move. At the new scale of 2 *
    // 0.5 = 1 the centre is 50 to its left, at 60.
    EXPECT_NEAR(Pos().x, 60, 1e-3);
    EXPECT_NEAR(Pos().y, 20, 1e-3);
}

TEST_F(AnimationTest, AResizedWidgetHasItsRestPositionReadAgain) {
    json nudge = {{"name", "Widget"}, {"translate_frames", {0, 5, 0}}};
    auto first = Start(nudge);
    EXPECT_NEAR(Pos().x, 15, 1e-3);
    first->Stop();
    Engine::Frame(0.1f);
    // Without a new size the rest position stands, though the widget was left moved.
    Start(nudge)->Stop();
    // Reading the position again would have given 15 + 5 = 20.
    EXPECT_NEAR(Pos().x, 15, 1e-3);
    Engine::Frame(0.1f);

    // The layout gives the widget a new size and a new place.
    rect->sizeDelta = {200, 100};
    widget->transform().SetLocalPosition({40, 20, 0});
    Start(nudge);
    EXPECT_NEAR(Pos().x, 45, 1e-3);
    EXPECT_NEAR(Pos().y, 20, 1e-3);
}

TEST_F(AnimationTest, EndTimeStopAndNextAnimation) {
    auto forever = Start({{"name", "Widget"}, {"alpha_frames", {0, 1, 12, 0.5}}});
    EXPECT_TRUE(UIAnimationManager::IsAnimating(&widget->transform()));
    // Without an end time the animation stays listed long after its last key: 3 s are 72 frames
    // and the key is at 12.
    Engine::Advance(3, 0.25f);
    EXPECT_EQ(UIAnimationManager::Instance()->animations().size(), 1u);
    // Stop does not take the animation out of the list; the next frame does, so a caller may still
    // see it there until then.
    forever->Stop();
    EXPECT_EQ(UIAnimationManager::Instance()->animations().size(), 1u);
    Engine::Frame(0.25f);
    EXPECT_TRUE(UIAnimationManager::Instance()->animations().empty());

    int ends = 0;
    // Loaded without being started, so that the end listener is in place before the first frame.
    auto once = KeyFrameAnimation::LoadText(
        json({{"name", "Widget"}, {"end_time", 6}, {"next_anim", "breathe"}, {"scale_frames", {0, 1, 6, 2}}})
            .dump(),
        &root->transform());
    once->endListener = [&](UIAnimation*) { ++ends; };
    UIAnimationManager::StartAnimation(once);
    Engine::Frame(0.25f); // frame 6: not past the end yet
    EXPECT_EQ(ends, 0);
    // Now at frame 9, past the end time of 6. The listener must be called only once, which the
    // following step checks.
    Engine::Frame(0.125f);
    EXPECT_EQ(ends, 1);
    Engine::Frame(0.125f);
    EXPECT_EQ(ends, 1);
    // The next animation runs on the same widget, in place of the ended one.
    auto& running = UIAnimationManager::Instance()->animations();
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(static_cast<KeyFrameAnimation*>(running[0].get())->GetResPath(), "breathe");
}

TEST_F(AnimationTest, ATargetDestroyedDropsTheAnimation) {
    Start({{"name", "Widget"}, {"scale_frames", {0, 1, 12, 2}}});
    Destroy(widget);
    Engine::Frame(0.1f);
    EXPECT_TRUE(UIAnimationManager::Instance()->animations().empty());
    // A name that is not found still gives an animation object, but one without a target, and the
    // next frame drops it.
    EXPECT_EQ(Start({{"name", "Missing"}, {"scale_frames", {0, 1, 12, 2}}})->go.get(), nullptr);
    Engine::Frame(0.1f);
    EXPECT_TRUE(UIAnimationManager::Instance()->animations().empty());
}

TEST_F(AnimationTest, OpacityGoesToTheImageOrACanvasGroup) {
    auto* image = widget->AddComponent<Image>();
    image->color.a = 0.8f;
    auto* panel = SceneObject::Create("Panel", root);
    SceneObject::Create("Child", panel);
    // Panel has no opacity track of its own; spawn makes it copy the first child's. Frame 6 of 12
    // gives 0.75, which multiplies the image's own opacity of 0.8 and is set as it is on the
    // group.
    Start({{"children",
            {{{"name", "Widget"}, {"alpha_frames", {0, 1, 12, 0.5}}, {"alpha_interpolator", "linear"}},
             {{"name", "Panel"}, {"spawn", 1}}}}});
    Engine::Frame(0.25f);
    EXPECT_FLOAT_EQ(image->color.a, 0.8f * 0.75f);
    auto* group = panel->GetComponent<CanvasGroup>();
    ASSERT_NE(group, nullptr); // a widget with children gets a canvas group
    EXPECT_FLOAT_EQ(group->alpha, 0.75f);
}

class Follower : public UIAnimationListener {
public:
    std::vector<std::string> calls;
    void OnAnimationStart(UIAnimation*) override { calls.push_back("start"); }
    void OnAnimationEnd(UIAnimation*) override { calls.push_back("end"); }
};

TEST_F(AnimationTest, MembersOfTheWrongTypeReadAsAbsent) {
    auto anim = KeyFrameAnimation::LoadText(json({{"name", "Widget"},
                                                  {"anim_name", 7},
                                                  {"restore_on_end", 1},
                                                  {"next_anim", false},
                                                  {"end_time", 6},
                                                  {"scale_frames", {0, 1, 6, 2}}})
                                                .dump(),
                                            &root->transform());
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(anim->restore_on_end);
    EXPECT_EQ(anim->nextAnimation, "");
    EXPECT_EQ(anim->animationName, "");
    EXPECT_EQ(anim->go.get(), widget);
    // A name that is not a text counts as no name, and the animation then targets the root it was
    // loaded for.
    EXPECT_EQ(KeyFrameAnimation::LoadText(json({{"name", 3}}).dump(), &root->transform())->go.get(), root);
}

TEST_F(AnimationTest, TextsOfAnotherShapeAreRefusedWithALogLine) {
    json deep = {{"name", "Widget"}};
    for (int i = 0; i < 40; ++i)
        deep = {{"children", json::array({deep})}};
    // Each spawned child copies the first child's tree: 3^12 animations from a few hundred bytes.
    json spawning = {{"name", "Widget"}};
    for (int i = 0; i < 12; ++i)
        spawning = {{"children", json::array({spawning, {{"spawn", 1}}, {{"spawn", 1}}})}};
    std::vector<std::string> warnings;
    Debug::SetSink([&](Debug::Level level, std::string_view text) {
        if (level == Debug::Level::Warning) warnings.emplace_back(text);
    });
    for (const std::string& text :
         {std::string(R"({"children":["abc",{"spawn":1}]})"), std::string(R"({"children":"abc"})"),
          std::string(R"({"children":[{"name":"Widget"},7]})"), std::string(R"({"end_time":1e100})"),
          std::string(R"({"name":"Widget","scale_frames":[0,1,6,-1e300]})"), deep.dump(), spawning.dump()}) {
        warnings.clear();
        EXPECT_EQ(KeyFrameAnimation::LoadText(text, &root->transform()), nullptr) << text.substr(0, 80);
        ASSERT_EQ(warnings.size(), 1u) << text.substr(0, 80);
        EXPECT_NE(warnings[0].find("KeyFrameAnimation: the animation text is refused: "), std::string::npos)
            << warnings[0];
    }
    // The sink refers to the local list of warnings, so it is removed before that list goes out of
    // scope.
    Debug::SetSink({});
    // Spawning within bounds still works, and a huge number in a text value saturates.
    auto anim = KeyFrameAnimation::LoadText(
        R"({"end_time":"1e50","children":[{"name":"Widget"},{"spawn":1}]})", &root->transform());
    ASSERT_NE(anim, nullptr);
    // A number of 1e100 was refused above, but the same field given as text is clamped to the
    // largest int.
    EXPECT_EQ(anim->endTime, std::numeric_limits<int>::max());
    EXPECT_EQ(anim->children.size(), 2u);
    EXPECT_EQ(anim->children[1]->go.get(), widget);
}

TEST_F(AnimationTest, ShippedTextsLoadAndEnd) {
    auto* follower = widget->AddComponent<Follower>();
    // The order matters: layer_exit leaves the widget at 370, and dialog_enter must still end at
    // 10, because the unchanged size keeps the first rest position.
    for (const char* name : {"layer_enter", "layer_exit", "dialog_enter", "dialog_exit", "button_click"}) {
        auto anim = UIAnimationManager::StartAnimation(name, &widget->transform());
        ASSERT_NE(anim, nullptr) << name;
        EXPECT_GT(anim->endTime, 0) << name;
        Engine::Advance(1, 1.0f / 30);
        EXPECT_TRUE(UIAnimationManager::Instance()->animations().empty()) << name;
        // Entering and clicking end at rest; leaving ends off to the right.
        bool exit = std::string(name) == "layer_exit";
        EXPECT_NEAR(Pos().x, exit ? 370 : 10, 1e-3) << name;
    }
    // Five animations with a start and an end call each make 10.
    EXPECT_EQ(follower->calls.size(), 10u);
    EXPECT_EQ(KeyFrameAnimation::Load("no_such_animation", &widget->transform()), nullptr);
}

} // namespace
