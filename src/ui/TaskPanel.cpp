/*
 * Keeps score of five throw tasks and draws their list. Claims live in PlayerPrefs under one key
 * per task, and progress comes from a single throw count, so the static queries need no panel on
 * screen. UpdateUI turns those two sources into the look of the items; a click on an item's button
 * records the claim, pays the reward, swaps the item's pictures and, after a short delay, hands
 * the amount to MainMenu.
 */
#include "ui/TaskPanel.h"

#include "core/LogicCtrl.h"
#include "engine/scene/Media.h"
#include "engine/store/PlayerPrefs.h"
#include "ui/AudioMgr.h"
#include "ui/LanguageCtrl.h"
#include "ui/MainMenu.h"

namespace quokka::ui {

using core::GameObjContainer;
using core::LogicCtrl;
using engine::PlayerPrefs;
using engine::SceneObject;

namespace {
constexpr int kNoGoal = 99999;
const int kGoals[TaskPanel::kTaskCount] = {1, 100, 300, 500, 1000};

std::string ClaimKey(int taskID) {
    return "life_task_" + std::to_string(taskID);
}

std::string Replace(std::string text, const std::string& what, const std::string& with) {
    // The search resumes after the inserted text, so a replacement that itself contains what
    // cannot loop. what must not be empty.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

void Show(SceneObject* o, bool shown) {
    if (o) o->SetActive(shown);
}
} // namespace

// The live counter wins; the stored number serves only while no LogicCtrl exists.
int TaskPanel::ThrowCount() {
    if (LogicCtrl::sInstance) return LogicCtrl::sInstance->GetThrowBallCount();
    return PlayerPrefs::GetInt("throw_ball_count", 0);
}

bool TaskPanel::IsHasRedPoint() {
    for (int id = 1; id <= kTaskCount; ++id)
        if (IsFinishTask(id) && !IsGetTaskReward(id)) return true;
    return false;
}

// A task counts as open here until its reward is claimed, even with its goal already met.
bool TaskPanel::IsHasUnFinishTask() {
    for (int id = 1; id <= kTaskCount; ++id)
        if (!IsGetTaskReward(id)) return true;
    return false;
}

bool TaskPanel::IsGetTaskReward(int taskID) {
    return PlayerPrefs::GetInt(ClaimKey(taskID), 0) == 1;
}

void TaskPanel::GetTaskReward(int taskID) {
    PlayerPrefs::SetInt(ClaimKey(taskID), 1);
}

int TaskPanel::GetMaxAmount(int taskID) {
    return taskID >= 1 && taskID <= kTaskCount ? kGoals[taskID - 1] : kNoGoal;
}

// Task 1 has no throw goal and is done from the start. With 300 throws, tasks 2 and 3 (goals 100
// and 300) are finished, while task 4 (500) is not.
bool TaskPanel::IsFinishTask(int taskID) {
    if (taskID == 1) return true;
    if (taskID < 1 || taskID > kTaskCount) return false;
    return ThrowCount() >= GetMaxAmount(taskID);
}

int TaskPanel::GetCurAmount(int taskID) {
    if (taskID == 1) return 1;
    if (taskID < 1 || taskID > kTaskCount) return 0;
    return IsFinishTask(taskID) ? GetMaxAmount(taskID) : ThrowCount();
}

// Clears ids 1 to 7, beyond the five the queries walk, and resets the count at the source
// ThrowCount would use.
void TaskPanel::ResetTaskReward() {
    for (int id = 1; id <= kResetCount; ++id)
        PlayerPrefs::SetInt(ClaimKey(id), 0);
    if (LogicCtrl::sInstance)
        LogicCtrl::sInstance->ClearThrowBallCount();
    else
        PlayerPrefs::SetInt("throw_ball_count", 0);
}

void TaskPanel::Awake() {
    if (closeBtn) {
        closeBtn->onClick.AddListener([this] { HideSelf(); });
        closeBtn->onClick.AddListener(&AudioMgr::CloseButtonClick);
    }
}

void TaskPanel::UpdateUI() {
    ResetItems();
}

void TaskPanel::ResetItems() {
    // Walk a copy: claimed items move to the end of their parent while we go.
    auto items = taskItemObjList;
    for (size_t n = 0; n < items.size(); ++n) {
        GameObjContainer* item = items[n];
        if (!item) continue;
        // The id comes from the slot, so a null slot still uses one up: with slot 1 empty, slot 2
        // remains task 3.
        int taskID = static_cast<int>(n) + 1;
        UpdateItem(item, taskID);
        if (IsGetTaskReward(taskID)) item->transform().SetAsLastSibling();
    }
}

std::string TaskPanel::GetTaskDesc(int taskID) const {
    if (taskID == 1) return LanguageCtrl::GetWordByKey(802);
    if (taskID >= 2 && taskID <= kResetCount)
        return Replace(LanguageCtrl::GetWordByKey(803), "$number", std::to_string(GetMaxAmount(taskID)));
    return {};
}

int TaskPanel::RewardOf(int taskID) const {
    if (taskID < 1 || taskID > static_cast<int>(rewardAmountList.size())) return 0;
    return rewardAmountList[taskID - 1];
}

// Slots of the item: 0 description, 1 progress, 2 bar, 3 claim button, 4 unfinished mark, 5
// claimed mark, 6 reward. Slots 3, 4 and 5 are hidden first, then just one of them is shown.
void TaskPanel::UpdateItem(GameObjContainer* itemObj, int taskID) {
    if (!itemObj) return;
    auto obj = [itemObj](int i) { return itemObj->GetGameObj(i); };
    auto text = [&obj](int i) -> engine::Text* {
        return obj(i) ? obj(i)->GetComponent<engine::Text>() : nullptr;
    };

    engine::Button* ok = obj(3) ? obj(3)->GetComponent<engine::Button>() : nullptr;
    if (ok) {
        // Redraws come through here again, so the old listeners must go or one click would run
        // OnClickOK several times.
        ok->onClick.RemoveAllListeners();
        ok->onClick.AddListener([this, taskID] { OnClickOK(taskID); });
        ok->onClick.AddListener(&AudioMgr::NormalButtonClick);
    }
    if (auto* t = text(0)) t->text = GetTaskDesc(taskID);
    int cur = GetCurAmount(taskID);
    int goal = GetMaxAmount(taskID);
    if (auto* t = text(1)) t->text = std::to_string(cur) + "/" + std::to_string(goal);
    // GetCurAmount stops at the goal, which keeps the bar within its full width: 150 of 300 throws
    // give 150 * 380 / 300 = 190.
    if (SceneObject* bar = obj(2))
        if (auto* rect = bar->GetComponent<engine::RectTransform>())
            rect->sizeDelta = {
                static_cast<float>(cur * static_cast<int>(kBarWidth)) / static_cast<float>(goal), kBarHeight};

    SceneObject* claimed = obj(5);
    Show(claimed, false);
    Show(obj(3), false);
    Show(obj(4), false);
    // The animator stays off for a reward claimed earlier; OnClickOK turns it on for a fresh
    // claim.
    if (claimed)
        if (auto* ani = claimed->GetComponent<engine::Animator>()) ani->SetEnabled(false);
    if (auto* t = text(6)) t->text = "\xC3\x97" + std::to_string(RewardOf(taskID));

    if (IsGetTaskReward(taskID))
        Show(claimed, true);
    else if (IsFinishTask(taskID))
        Show(obj(3), true);
    else
        Show(obj(4), true);
}

void TaskPanel::OnClickOK(int taskID) {
    // Saved first, so that IsGetTaskReward already reports this reward as taken when the menu is
    // updated below.
    GetTaskReward(taskID);
    rewardAmount = RewardOf(taskID);
    if (LogicCtrl::sInstance) LogicCtrl::sInstance->AddMyCashBall(rewardAmount);
    int index = taskID - 1;
    if (index >= 0 && index < static_cast<int>(taskItemObjList.size()))
        if (GameObjContainer* item = taskItemObjList[index]) {
            Show(item->GetGameObj(3), false);
            Show(item->GetGameObj(4), false);
            if (SceneObject* claimed = item->GetGameObj(5)) {
                if (auto* ani = claimed->GetComponent<engine::Animator>()) ani->SetEnabled(true);
                claimed->SetActive(true);
            }
        }
    if (MainMenu::sInstance) MainMenu::sInstance->UpdateTask();
    // rewardAmount carries the sum over the half second, as ShowResult takes no argument.
    Invoke("ShowResult", 0.5f, &TaskPanel::ShowResult);
}

void TaskPanel::ShowResult() {
    if (MainMenu::sInstance) MainMenu::sInstance->ShowReward4Panel(rewardAmount);
}

void TaskPanel::HideSelf() {
    if (auto* ani = GetComponent<engine::Animator>()) {
        ani->Rebind();
        ani->Play("TaskPanel_close");
    }
    // Deactivating at once would cut the closing animation short.
    Invoke("OnClosePanel", 0.6f, &TaskPanel::OnClosePanel);
}

void TaskPanel::OnClosePanel() {
    gameObject()->SetActive(false);
}

} // namespace quokka::ui
