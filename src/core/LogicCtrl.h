#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/CCashHelp.h"
#include "core/CFreeStepWeight.h"
#include "core/CHoleReward.h"
#include "core/CLHJWeight.h"
#include "core/CLevelData.h"

namespace quokka::core {

// The player's counters (balls, slot chances, cash balls, daily counts, the
// windfall gauge and fever mode, pending slot pops, the hole plan) and the
// weighted draws of both slot machines. Nearly every counter is stored at once.
class LogicCtrl {
public:
    static constexpr int freeModelNeedDog = 10;
    static constexpr const char* LHJ_CAN_PLAY_COUNT = "lhj_can_play_count";
    static constexpr const char* LHJ_POP_CASH_AMOUNT = "lhj_pop_cash_amount";
    static constexpr const char* LHJ_POP_COIN_AMOUNT = "lhj_pop_coin_amount";
    // Above this cash balance the slot machine pays no more cash.
    static constexpr float kSlotCashCeiling = 149.58f;
    static constexpr float kCashBoxCeiling = 99.8f;

    static std::unique_ptr<LogicCtrl> sInstance;

    // Creates the instance when missing, then loads tables and stored counters.
    static void Init();
    // Forgets the instance and the warnings given, as a new process has neither.
    static void Reset();

    void InitData();
    void InitJsonData();
    void InitCashHelp();
    void InitFreeWeight();
    void InitLevelData();
    void InitLHJWeight();
    void InitHoleReward();
    // New game day: restores the video step grants and resets the daily tasks.
    void RefreshDay();

    void AddStepCount(int addAmount);
    void UseStepCount();
    void AddThrowBallCount();
    int GetThrowBallCount() const;
    void ClearThrowBallCount();
    int GetMyCashBall() const;
    void UseMyCashBall();
    void AddMyCashBall(int add);
    int GetFreeAdStepAmount() const;
    void UseFreeAdStepAmount();
    void ClearShootBoxCount() { shootBoxCount = 0; }

    void AddLHJPlayChance() { AddLHJPlayChance(1); }
    void AddLHJPlayChance(int count);
    void UseLHJPlayChance();
    bool IsLHJInWork() const;
    // 1-based outcome of the main slot machine.
    int GetLHJRewardID() const;
    // Pays an outcome of the main slot machine.
    void GetLHJReward(int lhjRewardID);
    void AddLHJPopCashAmount(int addAmount);
    void AddLHJPopCoinAmount(int addAmount);
    void RemoveLHJPopCashAmount();
    void RemoveLHJPopCoinAmount();

    // 1-based outcome of the free-step slot machine.
    int GetStepRewardID() const;
    // 0 for a coin ball above every threshold, else the cash-table row (1-based).
    int GetRewardCashBallType() const;

    int GetDogAmount() const;
    void ClearDogAmount();
    void AddDogAmount(int n);
    void CloseFreeMode();
    void UseFreeTime(float x);
    void OpenFreeMode();
    bool IsFreeMode() const { return isFreeMode; }
    void AddFreeBall() { freeBallCount += 1; }
    int GetFreeBall() const { return freeBallCount; }

    int GetHolePlanID() const;
    void NextHoldReward();

    int GetCurScore();
    void SaveCurScore(int score);
    void AddCurScore(int add);
    int GetBestScore() const;
    void SaveBestScore(int score);
    void NextLevel();
    void ClearGameLevel();

    void AddExp();
    int GetNeedExp() const;
    bool TryUpdateUser();

    void AddCashStep();
    int GetCashStep() const;
    void ClearCashStep();
    int GetNeedCashStep() const;
    bool IsHasCashBox(float amount) const;
    bool IsHasCashReward(float amount) const;

    int GetItemUseAmount(int itemID) const;
    void UseItemUseAmount(int itemID);
    int GetPassiveItemID() const;
    void UpdatePassiveItemID();

    int gameLevel = 1;
    int userLevel = 1;
    int curStepCount = 100;
    int curExp = 0;
    int curScore = 0;
    int lhjCanPlayCount = 0;
    int lhjPopCashAmount = 0;
    int lhjPopCoinAmount = 0;
    bool isFreeMode = false;
    float freeModeTime = 0;
    int freeBallCount = 0;
    int shootBoxCount = 0;
    std::vector<CCashHelp> cashHelpList;
    std::vector<CFreeStepWeight> freeWeightList;
    std::vector<CLevelData> levelDataList;
    std::vector<CLHJWeight> lhjWeightList;
    std::vector<CHoleReward> holeRewardList;

private:
    const CLevelData* CurrentLevelRow() const;
    float CashBalance() const;
    void StartFeverMode();
};

} // namespace quokka::core
