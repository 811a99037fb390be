/*
 * Fills one panel for two uses, told apart by rewardID. UpdateReward keeps the slot reward's id,
 * so the tap in OnClickBtn clears the stored reward and has LogicCtrl pay it; UpdateReward4 sets
 * -1, so the tap only closes the panel.
 */
#include "slots/ShowRewardPanel.h"

#include "core/LogicCtrl.h"
#include "core/Tuning.h"
#include "slots/MainSlotMachine.h"

namespace quokka::slots {

using namespace engine;

namespace {
// Amounts of slot rewards 1 to 9, as the progress pays them.
int AmountOf(int lhjRewardID) {
    const core::Tuning& t = core::Tuning::Get();
    // Rewards 2 to 4 map to cash entries 0 to 2, and 5 to 7 to coin entries 0 to 2; reward 6 reads
    // coin entry 1. The rest have no amount, which leaves their text empty.
    if (lhjRewardID >= 2 && lhjRewardID <= 4) return t.slotCashPops[static_cast<size_t>(lhjRewardID - 2)];
    if (lhjRewardID >= 5 && lhjRewardID <= 7) return t.slotCoinPops[static_cast<size_t>(lhjRewardID - 5)];
    return 0;
}

void Show(const Ref<SceneObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}
} // namespace

void ShowRewardPanel::Start() {
    if (clickBtn) clickBtn->onClick.AddListener([this] { OnClickBtn(); });
}

std::string ShowRewardPanel::GetLHJReward(int lhjRewardID) {
    if (lhjRewardID < 1 || lhjRewardID > 9) return {};
    int amount = AmountOf(lhjRewardID);
    return amount == 0 ? std::string() : "\u00d7" + std::to_string(amount);
}

int ShowRewardPanel::PictureOf(int lhjRewardID) {
    if (lhjRewardID >= 2 && lhjRewardID <= 4) return kCashPicture;
    if (lhjRewardID >= 5 && lhjRewardID <= 7) return kCoinPicture;
    return kOtherPicture;
}

void ShowRewardPanel::ShowPicture(int index) {
    // Switching every part on each call also hides the picture left from the previous reward.
    for (size_t i = 0; i < rewardPartList.size(); ++i)
        Show(rewardPartList[i], static_cast<int>(i) == index);
}

void ShowRewardPanel::UpdateReward(int id) {
    rewardID = id;
    if (rewardText) rewardText->text = GetLHJReward(id);
    int picture = PictureOf(id);
    Show(startEffect, picture == kOtherPicture);
    Show(dogEffect, picture == kOtherPicture);
    ShowPicture(picture);
}

void ShowRewardPanel::UpdateReward4(int amount) {
    ShowPicture(kTaskPicture);
    if (rewardText) rewardText->text = "\u00d7" + std::to_string(amount);
    rewardID = -1;
    Show(startEffect, false);
    Show(dogEffect, false);
}

void ShowRewardPanel::OnClickBtn() {
    gameObject()->SetActive(false);
    // A task reward was paid earlier, and returning here also leaves a stored slot reward
    // untouched.
    if (rewardID <= 0) return;
    // Cleared in the same commit as the payout: paid exactly once.
    MainSlotMachine::ClearPendingReward();
    // Paying resumes the game: the pops, then the next slot game.
    if (core::LogicCtrl::sInstance) core::LogicCtrl::sInstance->GetLHJReward(rewardID);
}

} // namespace quokka::slots
