/*
 * Holds the player's progress and decides what the slot machines and cash balls give. Init loads
 * the tuning, then the weight and level tables, then the stored counters. Some counters are
 * mirrored in members and written to PlayerPrefs on change, while others are read from the store
 * at each use; fever state and shootBoxCount live in memory alone. A slot round runs from
 * GetLHJRewardID, which draws an outcome, to GetLHJReward, which books it as pending pops or
 * windfall gauge and tells the board. Cash limits use the wallet's balance, and calls to the board
 * or menu are skipped where those do not exist.
 */
#include "core/LogicCtrl.h"
#include "core/Tuning.h"

#include <algorithm>
#include <utility>

#include "board/GameCtrl.h"
#include "core/GameMain.h"
#include "core/ToolUnit.h"
#include "engine/base/Math.h"
#include "engine/base/ProcessState.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/Log.h"
#include "ui/AudioMgr.h"
#include "ui/BGMCtrl.h"
#include "ui/MainMenu.h"
#include "ui/TaskPanel.h"
#include "wallet/LocalWindfall.h"

namespace quokka::core {

std::unique_ptr<LogicCtrl> LogicCtrl::sInstance;

using board::GameCtrl;
using engine::PlayerPrefs;
using ui::MainMenu;

namespace {

// The board and the menu exist only in the game scene; elsewhere their calls are skipped.
MainMenu* Menu() {
    return MainMenu::sInstance;
}
GameCtrl* Board() {
    return GameCtrl::sInstance;
}

// Said once per run: reading the balance before the wallet exists.
bool noWalletReported = false;

int Get(const char* key, int fallback) {
    return PlayerPrefs::GetInt(key, fallback);
}
void Set(const char* key, int value) {
    PlayerPrefs::SetInt(key, value);
}

} // namespace

// Calling it again keeps the same object and reloads its data, so pointers to the instance stay
// valid.
void LogicCtrl::Init() {
    if (!sInstance) sInstance = std::make_unique<LogicCtrl>();
    sInstance->InitData();
}

void LogicCtrl::Reset() {
    sInstance.reset();
    noWalletReported = false;
}

// Tuning comes first so that later reads such as the daily video grant find it loaded. An
// exception from a table leaves before the counters are read, and the members keep the values they
// had.
void LogicCtrl::InitData() {
    Tuning::Load();
    InitJsonData();
    gameLevel = Get("game_level", 1);
    userLevel = Get("user_level", 1);
    curStepCount = Get("cur_step_count", 100);
    curExp = Get("user_cur_exp", 0);
    // Called for its side effect of copying the stored score into curScore, which AddCurScore
    // builds on.
    GetCurScore();
    lhjCanPlayCount = Get(LHJ_CAN_PLAY_COUNT, 0);
}

void LogicCtrl::InitJsonData() {
    InitCashHelp();
    InitFreeWeight();
    InitLevelData();
    InitLHJWeight();
    InitHoleReward();
}

void LogicCtrl::InitCashHelp() {
    DataMgr::LoadRows("Quokka_GetCash", cashHelpList);
}
void LogicCtrl::InitFreeWeight() {
    DataMgr::LoadRows("Quokka_FreeStep", freeWeightList);
}
void LogicCtrl::InitLevelData() {
    DataMgr::LoadRows("Quokka_Level", levelDataList);
}
void LogicCtrl::InitHoleReward() {
    DataMgr::LoadRows("Quokka_Rate", holeRewardList);
}

void LogicCtrl::InitLHJWeight() {
    DataMgr::LoadRows("Quokka_Slot", lhjWeightList);
    // The draw masks outcomes 1 to 4 by position; a shorter table is a build fault.
    if (lhjWeightList.size() < 4) {
        // The count is taken before the list is cleared because the message needs it; clearing
        // leaves no short table behind for the draws.
        size_t rows = lhjWeightList.size();
        lhjWeightList.clear();
        throw DataMgr::TableError("Quokka_Slot", "needs at least 4 rows, has " + std::to_string(rows));
    }
}

// Sets the grant rather than adding to it, so unused videos do not carry over to the new day.
void LogicCtrl::RefreshDay() {
    Set("watch_ad_add_step", Tuning::Get().dailyFreeStepVideos);
    ui::TaskPanel::ResetTaskReward();
}

// The sum saturates instead of wrapping, as in the other counters here. There is no floor at 0,
// unlike in UseStepCount.
void LogicCtrl::AddStepCount(int addAmount) {
    curStepCount = engine::SaturatingAdd(curStepCount, addAmount);
    Set("cur_step_count", curStepCount);
}

// With no balls left the count stays at 0, yet the shot is still added to shootBoxCount.
void LogicCtrl::UseStepCount() {
    curStepCount = std::max(0, engine::SaturatingAdd(curStepCount, -1));
    Set("cur_step_count", curStepCount);
    shootBoxCount += 1;
}

void LogicCtrl::AddThrowBallCount() {
    Set("throw_ball_count", engine::SaturatingAdd(Get("throw_ball_count", 0), 1));
}
int LogicCtrl::GetThrowBallCount() const {
    return Get("throw_ball_count", 0);
}
void LogicCtrl::ClearThrowBallCount() {
    Set("throw_ball_count", 0);
}

// A new player starts with 200; the default is not written until the first use or addition.
int LogicCtrl::GetMyCashBall() const {
    return Get("my_cash_ball", 200);
}
void LogicCtrl::UseMyCashBall() {
    Set("my_cash_ball", std::max(0, engine::SaturatingAdd(GetMyCashBall(), -1)));
}
void LogicCtrl::AddMyCashBall(int add) {
    Set("my_cash_ball", engine::SaturatingAdd(GetMyCashBall(), add));
}

// Before the first day check has stored a number, the full daily grant is assumed.
int LogicCtrl::GetFreeAdStepAmount() const {
    return Get("watch_ad_add_step", Tuning::Get().dailyFreeStepVideos);
}
void LogicCtrl::UseFreeAdStepAmount() {
    Set("watch_ad_add_step", std::max(engine::SaturatingAdd(GetFreeAdStepAmount(), -1), 0));
}

void LogicCtrl::AddLHJPlayChance(int count) {
    lhjCanPlayCount = engine::SaturatingAdd(lhjCanPlayCount, count);
    Set(LHJ_CAN_PLAY_COUNT, lhjCanPlayCount);
}

void LogicCtrl::UseLHJPlayChance() {
    lhjCanPlayCount = std::max(0, engine::SaturatingAdd(lhjCanPlayCount, -1));
    Set(LHJ_CAN_PLAY_COUNT, lhjCanPlayCount);
}

// Busy while pops are pending or the board is paused; without a board, the pending pops alone
// decide.
bool LogicCtrl::IsLHJInWork() const {
    if (lhjPopCashAmount > 0 || lhjPopCoinAmount > 0) return true;
    return Board() && Board()->IsPauseGame();
}

// Position i in the weights stands for outcome i + 1, and outcome 1 is masked in each draw.
// Outcomes 2 to 4 pay cash and are masked too once the balance passes kSlotCashCeiling: at 150,
// weights 5, 10, 10, 10, 20 become 0, 0, 0, 0, 20, so of these five just outcome 5 can come up.
int LogicCtrl::GetLHJRewardID() const {
    std::vector<int> weights;
    for (const auto& row : lhjWeightList)
        weights.push_back(row.weight);
    // The writes by position below need four entries, even when the table is empty.
    if (weights.size() < 4) weights.resize(4, 0);
    weights[0] = 0;
    float cash = GameMain::IsMoneyUser ? CashBalance() : 999999.0f;
    if (cash > kSlotCashCeiling) weights[1] = weights[2] = weights[3] = 0;
    return ToolUnit::GetRandomIndex(weights) + 1;
}

// Outcomes 2 to 4 and 5 to 7 each index a three-step tuning list from 0, so outcome 6 books
// slotCoinPops[1]. Unknown outcomes change nothing.
void LogicCtrl::GetLHJReward(int lhjRewardID) {
    const Tuning& t = Tuning::Get();
    switch (lhjRewardID) {
    case 2:
    case 3:
    case 4:
        AddLHJPopCashAmount(t.slotCashPops[static_cast<size_t>(lhjRewardID - 2)]);
        break;
    case 5:
    case 6:
    case 7:
        AddLHJPopCoinAmount(t.slotCoinPops[static_cast<size_t>(lhjRewardID - 5)]);
        break;
    case 8:
        // The gauge does not fill during fever, so this outcome cannot restart a running fever;
        // the board is still told below.
        if (!isFreeMode) AddDogAmount(3);
        break;
    case 9:
        if (Menu()) Menu()->ShowLhjChance();
        // Leaves before PopReward, since this outcome books no pops and is handled by the menu.
        return;
    default:
        return;
    }
    if (Board()) Board()->PopReward();
}

void LogicCtrl::AddLHJPopCashAmount(int addAmount) {
    lhjPopCashAmount = engine::SaturatingAdd(lhjPopCashAmount, addAmount);
    Set(LHJ_POP_CASH_AMOUNT, lhjPopCashAmount);
}

void LogicCtrl::AddLHJPopCoinAmount(int addAmount) {
    lhjPopCoinAmount = engine::SaturatingAdd(lhjPopCoinAmount, addAmount);
    Set(LHJ_POP_COIN_AMOUNT, lhjPopCoinAmount);
}

void LogicCtrl::RemoveLHJPopCashAmount() {
    lhjPopCashAmount = std::max(0, engine::SaturatingAdd(lhjPopCashAmount, -1));
    Set(LHJ_POP_CASH_AMOUNT, lhjPopCashAmount);
}

void LogicCtrl::RemoveLHJPopCoinAmount() {
    lhjPopCoinAmount = std::max(0, engine::SaturatingAdd(lhjPopCoinAmount, -1));
    Set(LHJ_POP_COIN_AMOUNT, lhjPopCoinAmount);
}

// Uses the table's weights as they are, without the masking of the main machine.
int LogicCtrl::GetStepRewardID() const {
    std::vector<int> weights;
    for (const auto& row : freeWeightList)
        weights.push_back(row.weight);
    return ToolUnit::GetRandomIndex(weights) + 1;
}

// The first row whose curCash reaches the balance wins, so the table must rise in curCash for the
// nearest threshold to be found. With rows 10, 50 and 100, a balance of 30 gives 2 and a balance
// of 120 gives 0.
int LogicCtrl::GetRewardCashBallType() const {
    float cash = CashBalance();
    for (size_t i = 0; i < cashHelpList.size(); ++i)
        if (cashHelpList[i].curCash >= cash) return static_cast<int>(i) + 1;
    return 0;
}

int LogicCtrl::GetDogAmount() const {
    return Get("windfall_amount", 0);
}
void LogicCtrl::ClearDogAmount() {
    Set("windfall_amount", 0);
}

// A full gauge starts fever and empties; the excess is lost. From 8, adding 3 gives 11, which
// reaches 10, so 0 is stored rather than 1.
void LogicCtrl::AddDogAmount(int n) {
    int amount = engine::SaturatingAdd(GetDogAmount(), n);
    Set("windfall_amount", amount);
    if (amount > freeModelNeedDog - 1) {
        Set("windfall_amount", 0);
        StartFeverMode();
        if (ui::BGMCtrl* bgm = ui::AudioMgr::GetBGMCtrl()) bgm->PlayFeverBGM();
    }
    // Runs after either outcome, so the menu shows the emptied gauge as well as a partly filled
    // one.
    if (Menu()) Menu()->UpdateProgress();
}

// Restarts the full time and the ball count, even if fever is already on. Music is left to the
// caller, as AddDogAmount does.
void LogicCtrl::StartFeverMode() {
    freeModeTime = Tuning::Get().feverSeconds;
    freeBallCount = 0;
    isFreeMode = true;
}

void LogicCtrl::OpenFreeMode() {
    StartFeverMode();
}

// Leaves freeBallCount alone, so the fever's total can still be read until the next one starts.
void LogicCtrl::CloseFreeMode() {
    freeModeTime = 0;
    isFreeMode = false;
    if (ui::BGMCtrl* bgm = ui::AudioMgr::GetBGMCtrl()) bgm->CloseFeverBGM();
}

// Reaching 0 does not end fever; isFreeMode stays set until CloseFreeMode is called.
void LogicCtrl::UseFreeTime(float x) {
    freeModeTime = std::max(freeModeTime - x, 0.0f);
}

int LogicCtrl::GetHolePlanID() const {
    return Get("hole_plan_ID", 0);
}
// Cycles through plans 0 to 5: after 5, the sum 6 leaves remainder 0.
void LogicCtrl::NextHoldReward() {
    Set("hole_plan_ID", engine::SaturatingAdd(GetHolePlanID(), 1) % 6);
}

int LogicCtrl::GetCurScore() {
    curScore = Get("cur_score", 0);
    return curScore;
}

// The best score follows only when it is beaten, so a lower score, such as a reset to 0, leaves it
// standing.
void LogicCtrl::SaveCurScore(int score) {
    curScore = score;
    Set("cur_score", score);
    if (score > GetBestScore()) SaveBestScore(score);
}

void LogicCtrl::AddCurScore(int add) {
    SaveCurScore(engine::SaturatingAdd(curScore, add));
}
int LogicCtrl::GetBestScore() const {
    return Get("best_score", 0);
}
void LogicCtrl::SaveBestScore(int score) {
    Set("best_score", score);
}

void LogicCtrl::NextLevel() {
    gameLevel = engine::SaturatingAdd(gameLevel, 1);
    Set("game_level", gameLevel);
}

void LogicCtrl::ClearGameLevel() {
    gameLevel = 1;
    Set("game_level", gameLevel);
}

// Adds the point without raising the level; TryUpdateUser does that.
void LogicCtrl::AddExp() {
    curExp = engine::SaturatingAdd(curExp, 1);
    Set("user_cur_exp", curExp);
    if (Menu()) Menu()->UpdateUser();
}

// Level 1 maps to row 0, and levels past the table keep using its last row: with 30 rows, level 35
// reads index 29. The test for levels below 1 avoids a negative number turning into a huge
// unsigned index. The pointer refers into levelDataList and must not be kept across a reload.
const CLevelData* LogicCtrl::CurrentLevelRow() const {
    if (levelDataList.empty()) return nullptr;
    size_t at = userLevel < 1 ? 0 : static_cast<size_t>(userLevel - 1);
    return &levelDataList[std::min(at, levelDataList.size() - 1)];
}

int LogicCtrl::GetNeedExp() const {
    const CLevelData* row = CurrentLevelRow();
    return row ? row->exp : 0;
}

// Raises one level per call and drops surplus experience: with 50 needed, both 50 and 60 lead to
// the next level at 0.
bool LogicCtrl::TryUpdateUser() {
    if (curExp < GetNeedExp()) return false;
    curExp = 0;
    userLevel = engine::SaturatingAdd(userLevel, 1);
    Set("user_cur_exp", curExp);
    Set("user_level", userLevel);
    if (Menu()) Menu()->UpdateUser();
    return true;
}

void LogicCtrl::AddCashStep() {
    Set("cur_cash_step_count", engine::SaturatingAdd(GetCashStep(), 1));
}
int LogicCtrl::GetCashStep() const {
    return Get("cur_cash_step_count", 0);
}
void LogicCtrl::ClearCashStep() {
    Set("cur_cash_step_count", 0);
}

int LogicCtrl::GetNeedCashStep() const {
    const CLevelData* row = CurrentLevelRow();
    return row ? row->cashStep : 0;
}

// Needs both enough steps and room under the cash ceiling. It leaves the step count as it is;
// ClearCashStep resets it.
bool LogicCtrl::IsHasCashBox(float amount) const {
    if (GetCashStep() < GetNeedCashStep()) return false;
    return IsHasCashReward(amount);
}

// The amount is in hundredths of the balance's unit, and the total must stay strictly below 99.8.
// From 99.0, an amount of 50 gives 99.5 and passes, while 90 gives 99.9 and is refused.
bool LogicCtrl::IsHasCashReward(float amount) const {
    float cash = CashBalance();
    return cash < kCashBoxCeiling && cash + amount * 0.01f < kCashBoxCeiling;
}

// Each item id has its own stored key and starts with 3 uses.
int LogicCtrl::GetItemUseAmount(int itemID) const {
    return PlayerPrefs::GetInt("item_can_use_amount_" + std::to_string(itemID), 3);
}

void LogicCtrl::UseItemUseAmount(int itemID) {
    PlayerPrefs::SetInt("item_can_use_amount_" + std::to_string(itemID),
                        engine::SaturatingAdd(GetItemUseAmount(itemID), -1));
}

int LogicCtrl::GetPassiveItemID() const {
    return Get("passive_item_id", 1);
}

// Cycles 1, 2, 3 and back to 1; a stored value outside that range also leads to 1.
void LogicCtrl::UpdatePassiveItemID() {
    int id = GetPassiveItemID();
    Set("passive_item_id", id >= 3 || id < 0 ? 1 : id + 1);
}

// Start-up runs LogicCtrl.Init before LocalWindfall.Init, so the wallet can still be absent. The
// balance then reads as 0, which lies below the cash ceilings.
float LogicCtrl::CashBalance() const {
    if (wallet::LocalWindfall::Instance) return wallet::LocalWindfall::Instance->GetCash();
    // The exchange sets the flag and returns its old value in one step, so the warning appears
    // once until Reset clears the flag.
    if (!std::exchange(noWalletReported, true))
        foundation::Log::W("LogicCtrl: no wallet yet; cash balance read as 0");
    return 0;
}

namespace {
const engine::ProcessState::Registration kProcessState{engine::ProcessState::Stage::Game, &LogicCtrl::Reset};
} // namespace

} // namespace quokka::core
