/*
 * Prepares a scene with a canvas for panel tests and can build a main menu around the panels a
 * test passes in. SetUp runs the base fixture first, then initialises language and game logic
 * before the canvas is made. AddMenu hangs its objects on that canvas, so it needs SetUp to have
 * run, and it leaves the reward panel in a shared field for tests to read.
 */
#pragma once
// The game scene's canvas with a main menu that knows the panels under test.
#include <string>
#include <vector>

#include "core/GameMain.h"
#include "engine/scene/Engine.h"
#include "engine/scene/UI.h"
#include "slots/ShowRewardPanel.h"
#include "support/GameFixture.h"
#include "ui/MainMenu.h"

namespace quokka::test {

class PanelFixture : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        engine::Debug::SetEnabled(false);
        engine::Application::SetOpenUrlWithDesktop(false);
        ui::LanguageCtrl::Init();
        core::LogicCtrl::Init();
        core::GameMain::IsMoneyUser = true;
        canvas = engine::SceneObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
    }

    // A menu with the task button and badge, the reward panel (its text shows a task's
    // cash balls) and the given panels.
    ui::MainMenu* AddMenu(engine::SceneObject* taskPanel, engine::SceneObject* settingPanel = nullptr,
                          engine::SceneObject* ratingPanel = nullptr) {
        engine::SceneObject* root = engine::SceneObject::Create("MainMenu", canvas);
        // The menu stays inactive while its fields are filled, so that when it is activated and
        // the first frame runs it finds its panels, button and badge already set.
        root->SetActive(false);
        auto* m = root->AddComponent<ui::MainMenu>();
        m->taskPanel = taskPanel;
        m->settingPanel = settingPanel;
        m->ratingPanel = ratingPanel;
        m->taskBtn = engine::SceneObject::Create("TaskBtn", root)->AddComponent<engine::Button>();
        m->taskRedPoint = engine::SceneObject::Create("TaskRedPoint", m->taskBtn->gameObject());
        m->showRewardPanel = engine::SceneObject::Create("ShowRewardPanel", canvas);
        m->showRewardPanel->SetActive(false);
        rewardPanel = m->showRewardPanel->AddComponent<slots::ShowRewardPanel>();
        rewardPanel->rewardText =
            engine::SceneObject::Create("RewardText", m->showRewardPanel)->AddComponent<engine::Text>();
        m->langPanel = engine::SceneObject::Create("LanguagePanel", canvas);
        m->langPanel->SetActive(false);
        root->SetActive(true);
        engine::Engine::Frame(0.02f);
        return m;
    }

    engine::SceneObject* canvas = nullptr;
    // Null until AddMenu has run.
    slots::ShowRewardPanel* rewardPanel = nullptr;
};

} // namespace quokka::test
