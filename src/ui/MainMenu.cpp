/*
 * Runs the main screen: it binds the buttons, opens the panels and copies the state held by
 * LogicCtrl into the widgets. Two tasks work beside the button handlers: IFreeTimeModeTimer counts
 * down the fever mode, and StarFreeCoin hands out balls over time while the count is below the
 * cap. Both end up in the same refresh methods, so these must bear being called repeatedly. An
 * open panel from panelList pauses the fever countdown and holds back slot spins. Panels report
 * back through OnCloseUIPanel once they are hidden.
 */
#include "ui/MainMenu.h"
#include "engine/base/ProcessState.h"
#include "ui/AudioMgr.h"

#include <algorithm>
#include <fmt/format.h>

#include "board/CameraAdapt.h"
#include "board/GameCtrl.h"
#include "board/UIEffectCtrl.h"
#include "core/GameMain.h"
#include "core/LogicCtrl.h"
#include "core/PropCtrl.h"
#include "core/Tuning.h"
#include "engine/base/Clock.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Time.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/Log.h"
#include "productreward/ProductRewardCtrl.h"
#include "productreward/ProductRewardPanel.h"
#include "slots/FreeStepPanel.h"
#include "slots/LhjRewardPanel.h"
#include "slots/MainSlotMachine.h"
#include "slots/ShowRewardPanel.h"
#include "ui/LanguageCtrl.h"
#include "ui/RatingPanel.h"
#include "ui/TaskPanel.h"
#include "wallet/CashOutPanel.h"
#include "wallet/LocalWindfall.h"
#include "wallet/RedeemPanel.h"

namespace quokka::ui {

MainMenu* MainMenu::sInstance = nullptr;
bool MainMenu::isAutoShow = true;
// Sums the balls granted by the catch-up in TryAddFreeStep and by StarFreeCoin, counted after the
// limit to the cap.
int64_t MainMenu::sRegeneratedBalls = 0;

using namespace engine;
using board::GameCtrl;
using board::UIEffectCtrl;
using core::GameMain;
using core::LogicCtrl;

namespace {
// May return null, so callers test the result. The tasks fetch it again after each wait instead of
// keeping the pointer.
LogicCtrl* Logic() {
    return LogicCtrl::sInstance.get();
}

UIEffectCtrl* Effects() {
    return UIEffectCtrl::sInstance;
}

// The division truncates toward zero: 1.9 s gives 1 and -1.9 s gives -1. StarFreeCoin depends on
// this when it decides that a ball is due.
int64_t WholeSeconds(TimeSpan span) {
    return span.ticks / kTicksPerSecond;
}

// A panel's screen component; a panel the scene does not have is skipped.
template <class T> T* PanelOf(const Ref<SceneObject>& panel) {
    return panel ? panel->GetComponent<T>() : nullptr;
}

// The search resumes behind the inserted text, so a replacement that contains the search text is
// not replaced again. The search text must not be empty, or the loop would not end.
std::string Replace(std::string text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}
} // namespace

void MainMenu::Show(SceneObject* obj, bool shown) {
    if (obj) obj->SetActive(shown);
}

namespace {
// A reward opens over whatever panel the player is in (the task list that paid it), so it is
// seen and its Collect takes the tap.
void ShowInFront(SceneObject* panel) {
    if (!panel) return;
    panel->transform().SetAsLastSibling();
    panel->SetActive(true);
}
} // namespace

void MainMenu::Awake() {
    sInstance = this;
    // Only panels in this list count for IsUIPanelShowed. An active entry pauses the fever
    // countdown, blocks StartLHJGame and makes OnCloseUIPanel return early.
    panelList = {freeStepPanel, settingPanel,  ratingPanel,     lhjRewardPanel,
                 redeemPanel,   CashOutPanel_, showRewardPanel, taskPanel};
}

void MainMenu::OnDestroy() {
    // The test keeps an old menu that is destroyed late from clearing the pointer to a newer one.
    if (sInstance == this) sInstance = nullptr;
}

void MainMenu::Start() {
    // Buttons missing from the scene are skipped. dropBtn passes no sound, and the test for an
    // empty function keeps an uncallable listener off the button.
    auto bind = [](Button* b, std::function<void()> handler, std::function<void()> sound) {
        if (!b) return;
        b->onClick.AddListener(std::move(handler));
        if (sound) b->onClick.AddListener(std::move(sound));
    };
    auto click = [] { ui::AudioMgr::NormalButtonClick(); };
    bind(
        settingBtn, [this] { OnOpenSetting(); }, click);
    bind(
        cashOutBtn, [this] { OnShowRedeemPanel(); }, click);
    bind(
        dropBtn, [this] { OnDropBall(); }, nullptr);
    bind(
        taskBtn, [this] { OnOpenTask(); }, click);
    bind(
        rrBtn, [this] { OnOpenProductReward(); }, click);
    UpdateUI();
    AdaptUI();
    TryShowTaskPanel();
}

void MainMenu::UpdateUI() {
    UpdateUser();
    UpdateStepText();
    UpdateBtns();
    UpdateLHJCount();
    UpdateProgress();
    UpdateTask();
}

void MainMenu::AdaptUI() {
    // The positions and the scale are absolute values, so a repeated call does not add up.
    if (topObj) topObj->SetAnchoredPosition({0, board::CameraAdapt::IsLiuHai() ? -108.0f : -48.0f});
    if (yantong && board::CameraAdapt::IsPad()) {
        yantong->transform().SetLocalScale({0.8f, 0.8f, 0.8f});
        yantong->SetAnchoredPosition({0, -111});
    }
}

void MainMenu::TryShowTaskPanel() {
    // isAutoShow is static and is used up only when the panel really opens. A menu created later
    // can therefore still show it if the conditions failed here.
    if (!isAutoShow || !GameMain::IsMoneyUser || !TaskPanel::IsHasRedPoint()) return;
    Show(taskPanel, true);
    if (auto* panel = PanelOf<TaskPanel>(taskPanel)) panel->UpdateUI();
    isAutoShow = false;
}

void MainMenu::UpdateStepText() {
    LogicCtrl* logic = Logic();
    if (!logic) return;
    bool fever = logic->isFreeMode;
    if (fever) {
        if (stepText) stepText->text.clear();
    } else if (stepText) {
        stepText->text = std::to_string(logic->curStepCount);
    }
    Show(freeModeIcon, fever);
    if (stepAni) stepAni->SetEnabled(fever);
    Show(stepAniObj1, fever);
    Show(stepAniObj2, fever);
    // This can call back into UpdateStepText after adding balls. firstTryAdd ends that recursion,
    // since the catch-up runs only once.
    TryAddFreeStep();
}

void MainMenu::UpdateBtns() {
    bool money = GameMain::IsMoneyUser;
    if (cashOutBtn) cashOutBtn->gameObject()->SetActive(money);
    if (rrBtn) {
        auto* pr = productreward::ProductRewardCtrl::Instance();
        rrBtn->gameObject()->SetActive(money && pr && pr->IsOpenProductReward());
    }
    UpdateTask();
}

void MainMenu::UpdateTask() {
    if (!taskBtn) return;
    if (!GameMain::IsMoneyUser) {
        taskBtn->gameObject()->SetActive(false);
        return;
    }
    // The button is switched on before its dot and animation are set, and hidden again at the end
    // if no unfinished task is left.
    taskBtn->gameObject()->SetActive(true);
    bool red = TaskPanel::IsHasRedPoint();
    Show(taskRedPoint, red);
    if (taskRedAni) {
        if (red) taskRedAni->Rebind();
        taskRedAni->Play(red ? "taskBth_Ani" : "taskBtn_Default");
    }
    if (!TaskPanel::IsHasUnFinishTask()) taskBtn->gameObject()->SetActive(false);
}

void MainMenu::UpdateLHJCount() {
    LogicCtrl* logic = Logic();
    if (!logic || !lhjCountText) return;
    Transform* parent = lhjCountText->transform().parent();
    SceneObject* badge = parent ? parent->gameObject() : nullptr;
    Animator* ani = badge ? badge->GetComponent<Animator>() : nullptr;
    // The callers play a state only when showLhjCount changes: going from 0 to 1 chance plays the
    // appear state, 1 to 2 plays nothing, and a drop to 0 plays the disappear state.
    auto play = [ani](const char* state) {
        if (!ani) return;
        ani->SetEnabled(true);
        ani->Rebind();
        ani->Play(state);
    };
    if (logic->lhjCanPlayCount > 0) {
        Show(badge, true);
        if (!showLhjCount) play("leftShopBtn_Appear");
        showLhjCount = true;
    } else {
        // Only the first refresh hides the badge outright. Later it has to stay active so that the
        // disappear animation can be seen.
        if (!initLhj) Show(badge, false);
        if (showLhjCount) play("leftShopBtn_Disappear");
        showLhjCount = false;
    }
    initLhj = true;
    lhjCountText->text = "\xC3\x97" + std::to_string(logic->lhjCanPlayCount);
}

void MainMenu::UpdateProgress() {
    LogicCtrl* logic = Logic();
    if (!logic) return;
    // Any earlier countdown is stopped first, otherwise two tasks would both use up the free time.
    StopTask(freeModelTimer);
    freeModelTimer = {};
    bool fever = logic->isFreeMode;
    if (!fever) {
        UpdateStepText();
        if (dogAni) dogAni->SetEnabled(false);
        Show(dogAniObj1, false);
        Show(dogAniObj2, false);
        int dog = logic->GetDogAmount();
        if (dogProgressText)
            dogProgressText->text = std::to_string(dog) + "/" + std::to_string(LogicCtrl::freeModelNeedDog);
        // The cast makes this a float division: 3 out of a needed 10 would fill 0.3 of the bar.
        if (dogProgress) dogProgress->fillAmount = static_cast<float>(dog) / LogicCtrl::freeModelNeedDog;
        if (auto* fx = Effects()) {
            fx->HideTapTapEffect();
            fx->HideFeverEffect();
            fx->HideTapFigureEffect();
        }
    } else {
        if (dogAni) dogAni->SetEnabled(true);
        Show(dogAniObj1, true);
        Show(dogAniObj2, true);
        UpdateStepText();
        if (auto* fx = Effects()) {
            fx->ShowTapTapEffect();
            fx->ShowFeverEffect();
        }
        freeModelTimer = StartTask(IFreeTimeModeTimer());
    }
    if (dogProgress) dogProgress->gameObject()->SetActive(!fever);
    if (dogProgressText) dogProgressText->gameObject()->SetActive(!fever);
    if (freeModeTimeText) freeModeTimeText->gameObject()->SetActive(fever);
    if (freeModeTimeProgress) freeModeTimeProgress->gameObject()->SetActive(fever);
}

void MainMenu::RefreshFreeModeTime() {
    LogicCtrl* logic = Logic();
    if (!logic) return;
    // A negative remainder counts as zero, which also keeps GetLeftTimeStr within the range it
    // formats properly. The label drops fractions, so 12.7 s shows as 00:12.
    float left = std::max(0.0f, logic->freeModeTime);
    if (freeModeTimeText) freeModeTimeText->text = GetLeftTimeStr(static_cast<int>(left));
    if (freeModeTimeProgress) freeModeTimeProgress->fillAmount = left / core::Tuning::Get().feverSeconds;
}

Task MainMenu::IFreeTimeModeTimer() {
    RefreshFreeModeTime();
    float idle = 0;
    while (Logic() && Logic()->freeModeTime > 0) {
        co_await NextFrame();
        LogicCtrl* logic = Logic();
        if (!logic) co_return;
        float dt = Time::DeltaTime();
        // The countdown pauses while a panel is open.
        if (!IsUIPanelShowed()) logic->UseFreeTime(dt);
        // OnDropBall sets this flag and the task clears it on the next frame, which restarts the
        // idle time. After more than 2 s without a drop the tap hint is requested on each frame
        // until the next one.
        if (isClickFreeDropBall) {
            isClickFreeDropBall = false;
            idle = 0;
        } else {
            idle += dt;
            if (idle > 2 && Effects()) Effects()->ShowTapFigureEffect();
        }
        RefreshFreeModeTime();
    }
    if (LogicCtrl* logic = Logic()) logic->CloseFreeMode();
    // The handle is emptied before UpdateProgress, because that method stops the task it finds
    // there, which would be this one. CloseFreeMode comes earlier since UpdateProgress reads
    // isFreeMode again.
    freeModelTimer = {};
    UpdateProgress();
}

// Hours appear only from 3600 s on: 75 gives 01:15 and 3725 gives 01:02:05. The argument must not
// be negative.
std::string MainMenu::GetLeftTimeStr(int restSecond) {
    if (restSecond < 3600) return fmt::format("{:02}:{:02}", restSecond % 3600 / 60, restSecond % 60);
    return fmt::format("{:02}:{:02}:{:02}", restSecond / 3600, restSecond % 3600 / 60, restSecond % 60);
}

void MainMenu::OnDropBall() {
    LogicCtrl* logic = Logic();
    if (!logic) return;
    if (!logic->isFreeMode) {
        // Outside the fever mode a tap with no balls left opens the free step panel instead of
        // dropping.
        if (logic->curStepCount <= 0) {
            ShowFreeMovePanel();
        } else if (GameCtrl::sInstance) {
            GameCtrl::sInstance->DoDropBall();
        }
        return;
    }
    isClickFreeDropBall = true;
    // The count rises before the test below, so the ball that brings it to 1001 is still dropped
    // and then closes the mode.
    logic->freeBallCount += 1;
    if (auto* fx = Effects()) fx->HideTapFigureEffect();
    if (GameCtrl::sInstance) GameCtrl::sInstance->DoDropBallFree();
    if (logic->freeBallCount > 1000) logic->CloseFreeMode();
}

// Credits the balls earned since the stored time stamp, once, and then makes sure that
// StarFreeCoin runs exactly while the count is below the cap.
void MainMenu::TryAddFreeStep() {
    LogicCtrl* logic = Logic();
    if (!logic) return;
    const int ballCap = core::Tuning::Get().ballCap, regen = core::Tuning::Get().ballRegenSeconds;
    if (logic->curStepCount < ballCap && !firstTryAdd) {
        // Set before the work because UpdateStepText below enters this method again; the stamp
        // would otherwise be handled twice.
        firstTryAdd = true;
        std::string stamp = PlayerPrefs::GetString(kRefreshTimeKey, "");
        if (!stamp.empty()) {
            int add = 0;
            if (auto then = DateTime::ParseTicks(stamp)) {
                int64_t elapsed = WholeSeconds(SecureClock::Now() - *then);
                // Only full intervals count: with 30 s per ball, 95 s give 3 balls. A clock that
                // went backwards makes the elapsed time negative and gives none.
                add = elapsed >= 1 ? static_cast<int>(std::min<int64_t>(elapsed / regen, ballCap)) : 0;
            } else {
                foundation::Log::W("MainMenu", "unreadable", kRefreshTimeKey, stamp, "- no catch-up");
            }
            // Limits the gain to the free room: with a cap of 50 and 48 balls in hand, 3 earned
            // balls become 2.
            add = std::max(0, std::min(add, ballCap - logic->curStepCount));
            PlayerPrefs::SetString(kRefreshTimeKey, "");
            logic->AddStepCount(add);
            sRegeneratedBalls += add;
            UpdateStepText();
        }
    }
    if (logic->curStepCount < ballCap) {
        // Refreshes call this often. The test keeps them from restarting the countdown and pushing
        // the next ball further away.
        if (!freeCoinTimer.IsRunning()) {
            DateTime now = SecureClock::Now();
            nextFreeCoinTime = now.AddSeconds(regen);
            PlayerPrefs::SetString(kRefreshTimeKey, std::to_string(now.Ticks()));
            freeCoinTimer = StartTask(StarFreeCoin());
        }
    } else {
        ClearTimer();
    }
}

void MainMenu::ClearTimer() {
    StopTask(freeCoinTimer);
    freeCoinTimer = {};
    if (nextStepTimeText) nextStepTimeText->text.clear();
}

// Checks about three times a second against a fixed due time, so slow frames do not make the
// countdown drift. It ends when the cap is reached, and TryAddFreeStep starts it again once the
// count falls below.
Task MainMenu::StarFreeCoin() {
    for (;;) {
        LogicCtrl* logic = Logic();
        if (!logic) co_return;
        const int ballCap = core::Tuning::Get().ballCap, regen = core::Tuning::Get().ballRegenSeconds;
        DateTime now = SecureClock::Now();
        int64_t remaining = WholeSeconds(nextFreeCoinTime - now);
        int64_t shown = std::max<int64_t>(0, remaining);
        // A ball is due when no whole second remains. If the due time passed 65 s ago at 30 s per
        // ball, the sum is 65 / 30 + 1 = 3 balls.
        if (shown == 0) {
            // Balls missed while the task was not running (the app in the background) come at once.
            int64_t add = remaining == 0 ? 1 : (-remaining) / regen + 1;
            // The outer max matters when the count is already above the cap: the negative room
            // must not take balls away.
            add = std::max<int64_t>(0, std::min<int64_t>(add, ballCap - logic->curStepCount));
            logic->AddStepCount(static_cast<int>(add));
            sRegeneratedBalls += add;
            GameMain::Upload103("push_coins_get", "1", "", "");
            UpdateStepText();
            PlayerPrefs::SetString(kRefreshTimeKey, std::to_string(now.Ticks()));
            // Because remaining is truncated, it reaches 0 while almost a second is left. The
            // extra second offsets this, so with 30 s per ball the label starts at 30 and the ball
            // comes just after 30 s.
            nextFreeCoinTime = now.AddSeconds(regen + 1);
        }
        if (nextStepTimeText)
            nextStepTimeText->text =
                Replace(LanguageCtrl::GetWordByKey(101), "$time", std::to_string(shown) + "s");
        if (logic->curStepCount >= ballCap) {
            ClearTimer();
            co_return;
        }
        co_await WaitSeconds(0.3);
    }
}

void MainMenu::AddLhjCount(int x) {
    LogicCtrl* logic = Logic();
    if (!logic) return;
    // Every value below 2, including zero and negatives, takes the call without an amount.
    if (x < 2)
        logic->AddLHJPlayChance();
    else
        logic->AddLHJPlayChance(x);
    TryAddFreeStep();
    // A started game has already refreshed the badge, so only a refusal needs it here.
    if (!StartLHJGame()) UpdateLHJCount();
}

// Every refusal comes before UseLHJPlayChance, so false means that no chance was spent and the
// caller may try again later.
bool MainMenu::StartLHJGame() {
    LogicCtrl* logic = Logic();
    if (!logic || logic->lhjCanPlayCount <= 0 || IsUIPanelShowed() || logic->IsLHJInWork()) return false;
    // Without a machine a chance would be spent for nothing.
    if (!slotMachine || slotMachine->IsSpin()) return false;
    logic->UseLHJPlayChance();
    UpdateLHJCount();
    int id = logic->GetLHJRewardID();
    GameMain::Upload103("push_slot", std::to_string(id), "", "1");
    slotMachine->Spin(id);
    return true;
}

bool MainMenu::IsUIPanelShowed() const {
    return std::any_of(panelList.begin(), panelList.end(),
                       [](const Ref<SceneObject>& p) { return p && p->activeSelf(); });
}

void MainMenu::OnCloseUIPanel() {
    foundation::Log::printc("OnCloseUIPanel");
    // The closing panel must be inactive before it calls this. Otherwise it counts as open itself,
    // and neither the rating prompt nor the waiting reward is handled.
    if (IsUIPanelShowed()) return;
    TryShowRating();
    foundation::Log::printc("PopReward");
    if (GameCtrl::sInstance) GameCtrl::sInstance->PopReward();
}

void MainMenu::TryShowRating() {
    auto* wallet = wallet::LocalWindfall::Instance;
    // Both kinds of prompt need more than 20 in cash. The first depends only on its stored flag;
    // later ones also need at least three counted rewards since the last prompt and the consent of
    // RatingPanel.
    if (!wallet || !(wallet->GetCash() > 20.0f)) return;
    if (PlayerPrefs::GetInt(kFirstRatingKey, 0) == 0) {
        Show(ratingPanel, true);
        core::PropCtrl::OnShowRatingPanel();
        cashRewardCount = 0;
        PlayerPrefs::SetInt(kFirstRatingKey, 1);
    } else if (cashRewardCount > 2 && RatingPanel::IsShouldShowPanel(0)) {
        Show(ratingPanel, true);
        cashRewardCount = 0;
        core::PropCtrl::OnShowRatingPanel();
    }
}

void MainMenu::OnOpenSetting() {
    ui::AudioMgr::PlaySoundStatic("appear");
    Show(settingPanel, true);
}

void MainMenu::OnShowRedeemPanel() {
    ui::AudioMgr::PlaySoundStatic("appear");
    Show(redeemPanel, true);
    if (auto* panel = PanelOf<wallet::RedeemPanel>(redeemPanel)) panel->UpdateUI();
}

void MainMenu::ShowCashOutPanel(int showPart) {
    Show(CashOutPanel_, true);
    if (auto* panel = PanelOf<wallet::CashOutPanel>(CashOutPanel_)) panel->UpdateUI(showPart);
}

void MainMenu::OnOpenTask() {
    Show(taskPanel, true);
    if (auto* panel = PanelOf<TaskPanel>(taskPanel)) panel->UpdateUI();
}

void MainMenu::OnOpenProductReward() {
    SceneManager::LoadScene(productreward::ProductRewardPanel::kSceneName);
}

void MainMenu::ShowLanguagePanel() {
    Show(langPanel, true);
    Show(settingPanel, false);
}

void MainMenu::ShowFreeMovePanel() {
    ui::AudioMgr::PlaySoundStatic("appear");
    Show(freeStepPanel, true);
    if (auto* panel = PanelOf<slots::FreeStepPanel>(freeStepPanel)) panel->UpdateUI();
}

void MainMenu::ShowLhjChance() {
    ui::AudioMgr::PlaySoundStatic("appear");
    ShowInFront(lhjRewardPanel);
    if (auto* panel = PanelOf<slots::LhjRewardPanel>(lhjRewardPanel)) panel->Show();
}

void MainMenu::ShowRewardPanel(int rewardID) {
    // Reward 9 is a slot chance and has its own panel. Ids up to 4 raise cashRewardCount, which
    // TryShowRating checks.
    if (rewardID == 9) {
        ShowLhjChance();
        return;
    }
    ui::AudioMgr::PlaySoundStatic("rewardGet");
    if (rewardID <= 4) ++cashRewardCount;
    ShowInFront(showRewardPanel);
    if (auto* panel = PanelOf<slots::ShowRewardPanel>(showRewardPanel)) panel->UpdateReward(rewardID);
}

void MainMenu::ShowReward4Panel(int amount) {
    ui::AudioMgr::PlaySoundStatic("rewardGet");
    ShowInFront(showRewardPanel);
    if (auto* panel = PanelOf<slots::ShowRewardPanel>(showRewardPanel)) panel->UpdateReward4(amount);
}

namespace {
// Registering at namespace scope means that the reset does not depend on a menu having been
// created.
const engine::ProcessState::Registration kProcessState{engine::ProcessState::Stage::Game,
                                                       &MainMenu::ResetStatics};
} // namespace

} // namespace quokka::ui
