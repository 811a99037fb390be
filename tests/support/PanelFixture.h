#pragma once
// The game scene's panels on a canvas, over the real progress, wallet, words and
// ad policy: the simulated ad network runs on a manual clock moved with the frames.
// Statistics events 103 are read back from the statistics client, which posts nowhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/AdCtrl.h"
#include "ads/AdsManager.h"
#include "core/GameMain.h"
#include "core/LogicCtrl.h"
#include "core/PropCtrl.h"
#include "engine/TestSupport.h"
#include "engine/base/Application.h"
#include "engine/base/Debug.h"
#include "engine/base/ProcessState.h"
#include "engine/base/Random.h"
#include "engine/base/Resources.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/UI.h"
#include "foundation/RecyclerFile.h"
#include "platform/AdNetwork.h"
#include "support/StatsClient.h"
#include "ui/LanguageCtrl.h"
#include "ui/MainMenu.h"
#include "wallet/LocalWindfall.h"
#include "wallet/WindfallHelper.h"

namespace quokka::test {

class PanelFixture : public EngineTest {
protected:
    engine::SceneObject* canvas = nullptr;
    // Read when MakeAds configures the network, so a test that wants other timings has to change
    // them before that call.
    platform::AdNetwork::Settings adSettings;

    void SetUp() override {
        EngineTest::SetUp();
        // Runs before anything is created, because static state from an earlier test in the same
        // process would otherwise still be there.
        ResetAll();
        engine::Debug::SetSink([](engine::Debug::Level, std::string_view) {});
        engine::Resources::SetRoot(QUOKKA_DATA_DIR);
        // A fixed seed makes the draws repeat from run to run.
        engine::Random::InitState(4242);
        engine::Screen::SetSize(1080, 1920);
        engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalArea);
        engine::Application::SetSystemLanguage(engine::SystemLanguage::English);
        UseStatisticsServer(dir);
        core::LogicCtrl::Init();
        ui::LanguageCtrl::Init();
        wallet::LocalWindfall::Init();
        canvas = engine::SceneObject::Create("Canvas");
        canvas->AddComponent<engine::RectTransform>()->sizeDelta = {1080, 1920};
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::CanvasScaler>();

        // With these values the first video is ready about 3 s after MakeAds (1 s start-up and 2 s
        // loading), each load succeeds, and a rewarded video lasts 5 s. The manual clock stands
        // still unless Step moves it.
        adSettings.manualClock = true;
        adSettings.seed = 7;
        adSettings.initSeconds = 1;
        adSettings.loadSeconds = 2;
        adSettings.fillRate = 1;
        adSettings.rewardedSeconds = 5;
    }

    void TearDown() override {
        // Resets while the silent log sink is still in place, so messages written during clean-up
        // stay hidden too.
        ResetAll();
        engine::Debug::SetSink({});
        EngineTest::TearDown();
    }

    static void ResetAll() { engine::ProcessState::Reset(); }

    // The event records 103 queued so far, oldest first.
    static std::vector<Event103> Events() { return QueuedEvents103(); }

    // Follows the static pointer at each call, so it needs the Init done in SetUp and must not be
    // used after a reset.
    core::LogicCtrl& Logic() { return *core::LogicCtrl::sInstance; }
    wallet::LocalWindfall& Wallet() { return *wallet::LocalWindfall::Instance; }

    // The ad policy on its own object, as start-up makes it.
    ads::AdCtrl* MakeAds() {
        // The network takes its settings before the controller exists, so the controller's first
        // frame already runs against them.
        platform::AdNetwork::Instance().Configure(adSettings);
        auto* ctrl = engine::SceneObject::Create("adctrl")->AddComponent<ads::AdCtrl>();
        Step();
        return ctrl;
    }

    // A main menu whose panels the caller sets; started with the next frame.
    template <class F> ui::MainMenu* MakeMenu(F setPanels) {
        engine::SceneObject* root = engine::SceneObject::Create("MainMenu", canvas);
        // Kept inactive until setPanels has filled in the panels, so the menu does not start with
        // missing ones.
        root->SetActive(false);
        auto* m = root->AddComponent<ui::MainMenu>();
        m->stepText = engine::SceneObject::Create("StepText", root)->AddComponent<engine::Text>();
        setPanels(m);
        root->SetActive(true);
        return m;
    }

    // One frame; the ad network's clock moves as far and its due events come in.
    static void Step(float dt = 1.0f / 60.0f) {
        // The ad network moves after the frame, so an ad event raised in this step is seen by the
        // scene's updates in the next one.
        engine::Engine::Frame(dt);
        platform::AdNetwork::Instance().AdvanceTime(dt);
    }
    static void Run(double seconds, float dt = 1.0f / 60.0f) {
        // The tiny deduction keeps rounding in the summed frame times from adding a frame:
        // Run(0.5) at 60 frames a second takes 30 frames, not 31. Otherwise the time can overshoot
        // by up to one frame.
        double end = engine::Time::UnscaledSinceStart() + seconds - 1e-9;
        while (engine::Time::UnscaledSinceStart() < end)
            Step(dt);
    }
    template <class P> static bool RunUntil(P done, double limit = 30, float dt = 1.0f / 60.0f) {
        // Counts unscaled time, so the limit still works if the game is paused. The condition is
        // tested before the first frame, so one that already holds costs no time, and once more at
        // the end, so it should have no side effects.
        double end = engine::Time::UnscaledSinceStart() + limit;
        while (!done() && engine::Time::UnscaledSinceStart() < end)
            Step(dt);
        return done();
    }

    static engine::Button* FindButton(engine::SceneObject* root, const std::string& name) {
        // The true argument includes buttons on inactive objects, which lets tests ask about a
        // hidden panel. The first match wins and a missing name gives null.
        for (auto* b : root->GetComponentsInChildren<engine::Button>(true))
            if (b->gameObject()->name == name) return b;
        return nullptr;
    }
    static engine::SceneObject* FindObject(engine::SceneObject* root, const std::string& name) {
        // Searches depth first from root itself and does not skip inactive objects. If a name
        // occurs twice, the one reached first in child order is returned.
        if (root->name == name) return root;
        for (engine::Transform* c : root->transform().children())
            if (auto* found = FindObject(c->gameObject(), name)) return found;
        return nullptr;
    }
};

} // namespace quokka::test
