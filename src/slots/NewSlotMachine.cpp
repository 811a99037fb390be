/*
 * Rolls its columns to a reward that is passed in, then hands over to the free-step panel. Spin
 * prepares every column before DoSpin starts them, and the last roll comes back through
 * CheckResult, which waits a second and looks for the panel. Nothing along that path sets canSpin
 * again, so ResetGame has to be called before another Spin is accepted.
 */
#include "slots/NewSlotMachine.h"

#include "foundation/Log.h"
#include "slots/FreeStepPanel.h"
#include "slots/NewColumn.h"
#include "ui/AudioMgr.h"
#include "ui/LanguageCtrl.h"
#include "ui/MainMenu.h"

namespace quokka::slots {

using namespace engine;
using foundation::Log;

void NewSlotMachine::Awake() {
    instance = this;
}

void NewSlotMachine::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void NewSlotMachine::Start() {
    for (auto& column : columns)
        if (column) column->ResetGame();
}

void NewSlotMachine::ResetGame() {
    canSpin = true;
    for (auto& column : columns)
        if (column) column->ResetGame();
}

std::vector<int> NewSlotMachine::GetRewardIconList(int rewardID) {
    // Every column stops on the same card: reward 4 gives {3, 3, 3}.
    return std::vector<int>(3, rewardID - 1);
}

std::string NewSlotMachine::GetSprite(int index) const {
    const auto& sprites =
        ui::LanguageCtrl::GetCurLanguage() == ui::Portuguese ? itemSprsPortuguese : itemSprsEnglish;
    // The bound is the length of the chosen list, so a shorter list gives an empty name instead of
    // a read past its end. Japanese uses the English list.
    if (index < 0 || index >= static_cast<int>(sprites.size())) return {};
    return sprites[static_cast<size_t>(index)];
}

void NewSlotMachine::HideEffects() {
    for (auto& effect : rewardItemEffect)
        if (effect) effect->SetActive(false);
}

void NewSlotMachine::Spin(int id) {
    if (!canSpin) return;
    HideEffects();
    rewardID = id;
    resultIconList = GetRewardIconList(id);
    for (size_t i = 0; i < columns.size(); ++i) {
        NewColumn* column = columns[i].get();
        if (!column) continue;
        // The cards must be back at their base positions before the roll, because the stopping
        // distance is counted from there. ResetGame leaves the result index alone.
        column->ResetGame();
        column->SetResult(i < resultIconList.size() ? resultIconList[i] : 0);
    }
    DoSpin();
}

void NewSlotMachine::DoSpin() {
    Log::printc("DoSpin");
    canSpin = false;
    ui::AudioMgr::PlaySoundStatic("numberGun");
    Log::printc("DoSpin2");
    for (auto& column : columns)
        if (column) column->Spin();
}

void NewSlotMachine::CheckResult() {
    HideEffects();
    StartTask(IShowResult());
}

Task NewSlotMachine::IShowResult() {
    co_await WaitSeconds(1);
    // The panel the main menu holds; a machine shown without the menu reports to its own panel.
    FreeStepPanel* panel = nullptr;
    if (auto* menu = ui::MainMenu::sInstance; menu && menu->freeStepPanel)
        panel = menu->freeStepPanel->GetComponent<FreeStepPanel>();
    // Also reached when the menu's panel object lacks the component.
    if (!panel) panel = GetComponentInParent<FreeStepPanel>();
    if (panel)
        panel->ShowResult();
    else
        Log::W("NewSlotMachine: no free-step panel for the result");
}

} // namespace quokka::slots
