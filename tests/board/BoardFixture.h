/*
 * SetUp pins what could make runs differ, such as the random seed and the screen size, then
 * creates LogicCtrl and the wallet and fills three tables through the same setters that a test may
 * call again with its own rows. Engine time passes through Frames and RunUntil, one frame after
 * another. MakeMenu builds by hand the object tree that ui::MainMenu refers to. Logic and Wallet
 * dereference instances that SetUp creates, so they are usable only after it.
 */
#pragma once
// A fresh engine, store and progress for board, slot-machine and menu tests: the
// progress tables are small hand-made ones, the wallet is live and reachable.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/GameMain.h"
#include "core/LogicCtrl.h"
#include "engine/TestSupport.h"
#include "engine/base/Application.h"
#include "engine/base/Debug.h"
#include "engine/base/Random.h"
#include "engine/scene/Media.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"
#include "slots/MainSlotMachine.h"
#include "support/StatsClient.h"
#include "ui/AudioMgr.h"
#include "ui/MainMenu.h"
#include "wallet/LocalWindfall.h"

namespace quokka::test {

class BoardFixture : public EngineTest {
protected:
    using Json = core::DataMgr::Json;

    void SetUp() override {
        EngineTest::SetUp();
        UseStatisticsServer(dir);
        // Swallows the engine's log for the length of the test; TearDown takes this sink out
        // again.
        engine::Debug::SetSink([](engine::Debug::Level, std::string_view) {});
        // A fixed seed repeats the same random draws in each run, so results that depend on them
        // can be checked.
        engine::Random::InitState(12345);
        engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalArea);
        engine::Screen::SetSize(1080, 1920);
        // Has to exist before the table setters below, which write into it through Logic.
        core::LogicCtrl::sInstance = std::make_unique<core::LogicCtrl>();
        wallet::LocalWindfall::Init();
        SetCashTable({{0.5f, 0.01f}, {5.0f, 0.02f}, {50.0f, 0.05f}});
        // Read it by column: plan 0 has 8 holes of ratio 5 and 8 of ratio 2, plan 3 has 12 of
        // ratio 100 and nothing else, and plan 4 has no count in any row.
        SetHoleTable({{5, {8, 8, 4, 0, 0, 16}}, {2, {8, 4, 8, 0, 0, 0}}, {100, {0, 0, 0, 12, 0, 0}}});
        // The first of the ten entries has weight 0, the other nine 10 each, 90 in total.
        SetSlotTable({0, 10, 10, 10, 10, 10, 10, 10, 10, 10});
        // The list belongs to the audio class and outlives a test, so the sounds of the test
        // before are dropped here.
        sounds.clear();
        // A sound player like the scene's, so played sounds can be read back.
        auto* audio = engine::SceneObject::Create("Audio");
        // Inactive while it is put together, so the audio source is already set when the object is
        // activated.
        audio->SetActive(false);
        auto* mgr = audio->AddComponent<ui::AudioMgr>();
        mgr->soundAudioSources = audio->AddComponent<engine::AudioSource>();
        audio->SetActive(true);
    }

    void TearDown() override {
        engine::Debug::SetSink({});
        EngineTest::TearDown();
    }

    core::LogicCtrl& Logic() { return *core::LogicCtrl::sInstance; }
    wallet::LocalWindfall& Wallet() { return *wallet::LocalWindfall::Instance; }

    // Rows of (money threshold, value).
    void SetCashTable(const std::vector<std::pair<float, float>>& rows) {
        // Replaces the whole table and numbers the rows from 1. Rows pass through Json, where the
        // spelling of the keys counts: money is in lower case, Value is not.
        Logic().cashHelpList.clear();
        int id = 1;
        for (auto [money, value] : rows)
            Logic().cashHelpList.emplace_back(Json{{"id", id++}, {"money", money}, {"Value", value}});
    }
    // Rows of (ratio, counts under plans 0 to 5).
    void SetHoleTable(const std::vector<std::pair<int, std::vector<int>>>& rows) {
        Logic().holeRewardList.clear();
        int id = 1;
        for (auto& [rate, plans] : rows) {
            Json row{{"id", id++}, {"rate", rate}};
            // Plan numbers start at 0 but the keys at 1, so the count for plan 0 goes under plan1
            // and that for plan 5 under plan6. Each row must bring six counts, as the index is not
            // checked.
            for (int p = 0; p < 6; ++p)
                row["plan" + std::to_string(p + 1)] = plans[p];
            Logic().holeRewardList.emplace_back(row);
        }
    }
    // The position in the list decides the id: the first weight gets id 1.
    void SetSlotTable(const std::vector<int>& weights) {
        Logic().lhjWeightList.clear();
        int id = 1;
        for (int w : weights)
            Logic().lhjWeightList.emplace_back(Json{{"id", id++}, {"weight", w}});
    }

    // At the default step 60 frames make about one second of engine time.
    static void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i)
            engine::Engine::Frame(dt);
    }
    // Frames until the predicate holds; false after the time limit.
    template <class P> static bool RunUntil(P pred, double seconds, float dt = 1.0f / 60.0f) {
        // The limit is in engine time, so it does not depend on how fast the machine computes
        // frames. The predicate is asked before each frame and once more at the end, so a
        // condition met by the last frame still counts.
        double end = engine::Time::SinceStart() + seconds;
        while (engine::Time::SinceStart() < end) {
            if (pred()) return true;
            engine::Engine::Frame(dt);
        }
        return pred();
    }

    // A menu with every tracked panel (hidden), its counters, bars and buttons; started
    // with the next frame.
    ui::MainMenu* MakeMenu(slots::MainSlotMachine* machine = nullptr) {
        using namespace engine;
        SceneObject* root = SceneObject::Create("MainMenu");
        // The menu stays inactive while its fields are filled and is activated as the last step,
        // when the references are in place.
        root->SetActive(false);
        auto* m = root->AddComponent<ui::MainMenu>();
        // Each panel is a hidden child of the menu, so a test can tell from its active state
        // whether it has been opened.
        auto panel = [root](const char* name) {
            SceneObject* p = SceneObject::Create(name, root);
            p->SetActive(false);
            return Ref<SceneObject>(p);
        };
        m->freeStepPanel = panel("freeStepPanel");
        m->settingPanel = panel("settingPanel");
        m->ratingPanel = panel("ratingPanel");
        m->lhjRewardPanel = panel("lhjRewardPanel");
        m->CashOutPanel_ = panel("CashOutPanel");
        m->redeemPanel = panel("redeemPanel");
        m->showRewardPanel = panel("showRewardPanel");
        m->taskPanel = panel("taskPanel");
        m->langPanel = panel("langPanel");
        auto text = [root](const char* name, SceneObject* parent = nullptr) {
            return Ref<Text>(SceneObject::Create(name, parent ? parent : root)->AddComponent<Text>());
        };
        // The badge carries the Animator and is the parent of the count text; this is the case for
        // which the text helper takes an optional parent.
        SceneObject* badge = SceneObject::Create("lhjBadge", root);
        badge->AddComponent<Animator>();
        m->lhjCountText = text("lhjCountText", badge);
        m->stepText = text("stepText");
        m->nextStepTimeText = text("nextStepTimeText");
        m->freeModeTimeText = text("freeModeTimeText");
        m->dogProgressText = text("dogProgressText");
        m->freeModeIcon = SceneObject::Create("freeModeIcon", root);
        m->stepAni = SceneObject::Create("stepAni", root)->AddComponent<Animator>();
        m->dogAni = SceneObject::Create("dogAni", root)->AddComponent<Animator>();
        m->freeModeTimeProgress = SceneObject::Create("freeModeTimeProgress", root)->AddComponent<Image>();
        m->dogProgress = SceneObject::Create("dogProgress", root)->AddComponent<Image>();
        m->topObj = SceneObject::Create("top", root)->AddComponent<RectTransform>();
        m->yantong = SceneObject::Create("yantong", root)->AddComponent<RectTransform>();
        auto button = [root](const char* name) {
            return Ref<Button>(SceneObject::Create(name, root)->AddComponent<Button>());
        };
        m->settingBtn = button("settingBtn");
        m->cashOutBtn = button("cashOutBtn");
        m->dropBtn = button("dropBtn");
        m->taskBtn = button("taskBtn");
        m->rrBtn = button("rrBtn");
        m->taskRedPoint = SceneObject::Create("taskRedPoint", root);
        m->taskRedAni = m->taskRedPoint->AddComponent<Animator>();
        // Stays null when the test passes no machine.
        m->slotMachine = machine;
        root->SetActive(true);
        return m;
    }

    // A reference to the audio class's static list, not a copy, so a sound played during the test
    // shows up here at once.
    std::vector<std::string>& sounds = ui::AudioMgr::playedSounds;
};

} // namespace quokka::test
