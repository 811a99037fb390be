/*
 * Creates balls from the templates and keeps the list of those on the board. A drop, a slot payout
 * and a restored record all go through MakeBall and end in ballList; RemoveBall is the way out,
 * called by the collectors. New balls take place and speed from a ShootArea and register through
 * OnDropBall, while restored ones keep the record they came with. Start restores the stored balls
 * before PopReward either runs a task that pays what is owed or starts the slot game.
 */
#include "board/GameCtrl.h"

#include <algorithm>
#include <string>

#include "board/BallObj.h"
#include "board/NormalResCtrl.h"
#include "board/SaveManager.h"
#include "board/ShootArea.h"
#include "board/UIEffectCtrl.h"
#include "core/GameMain.h"
#include "core/LogicCtrl.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Engine.h"
#include "foundation/Log.h"
#include "ui/MainMenu.h"

namespace quokka::board {

using namespace engine;
using core::LogicCtrl;
using ui::MainMenu;

void GameCtrl::Awake() {
    sInstance = this;
}

void GameCtrl::OnDestroy() {
    if (sInstance == this) sInstance = nullptr;
}

void GameCtrl::Start() {
    if (saveManager) saveManager->LoadSavedBoxData();
    PopReward();
}

void GameCtrl::LoadSaveData() {
    if (saveManager) saveManager->LoadSavedBoxData();
}

// Counts only references that still lead to an object, so an entry whose ball is gone adds
// nothing.
int GameCtrl::BallCount() const {
    return static_cast<int>(std::count_if(ballList.begin(), ballList.end(), [](auto& r) { return r.get(); }));
}

// Returns null when the resource holder or the template is absent, so callers must check. The copy
// is switched on whatever the template's state, and gets a BallObj if the template has none.
BallObj* GameCtrl::MakeBall(int type) {
    NormalResCtrl* res = NormalResCtrl::sInstance;
    if (!res) return nullptr;
    SceneObject* original = BallObj::IsCoinBall(type) ? res->coinBallObj.get() : res->cashBallObj.get();
    if (!original) return nullptr;
    SceneObject* ball = Engine::Instantiate(original, ballRoot.get());
    ball->SetActive(true);
    auto* obj = ball->GetComponent<BallObj>();
    if (!obj) obj = ball->AddComponent<BallObj>();
    return obj;
}

void GameCtrl::DoDropBall() {
    DropBall(true);
}
void GameCtrl::DoDropBallFree() {
    DropBall(false);
}

void GameCtrl::DropBall(bool paid) {
    LogicCtrl* logic = LogicCtrl::sInstance.get();
    if (!logic) return;
    int type = 0;
    // Type 0, the coin ball, stays unless a money user has a cash ball in stock; that ball is then
    // used up.
    if (core::GameMain::IsMoneyUser && logic->GetMyCashBall() > 0) {
        type = logic->GetRewardCashBallType();
        logic->UseMyCashBall();
    }
    logic->AddThrowBallCount();
    if (paid) {
        logic->UseStepCount();
        if (MainMenu::sInstance) MainMenu::sInstance->UpdateStepText();
    }
    BallObj* ball = MakeBall(type);
    if (!ball) return;
    if (ShootArea* area = clickShootArea) {
        ball->transform().SetLocalPosition(area->GetRandomPos());
        if (auto* body = ball->GetComponent<Rigidbody>()) body->SetVelocity(area->GetShootSpeed());
    }
    ball->SetBallType(type);
    ball->OnDropBall();
    if (UIEffectCtrl::sInstance) UIEffectCtrl::sInstance->ShowBallFellEffect();
    ballList.emplace_back(ball->gameObject());
    if (MainMenu::sInstance) MainMenu::sInstance->UpdateTask();
    // The task prompt comes once a day, on the 200th drop.
    if (core::GameMain::IsMoneyUser && logic->GetThrowBallCount() == 200 && MainMenu::sInstance)
        MainMenu::sInstance->OnOpenTask();
}

void GameCtrl::PopReward() {
    // The old task goes first, so two calls in a row cannot leave two tasks paying the same debt.
    ClearRewardTimer();
    LogicCtrl* logic = LogicCtrl::sInstance.get();
    if (!logic) return;
    if (logic->lhjPopCashAmount <= 0 && logic->lhjPopCoinAmount <= 0) {
        foundation::Log::printc("start lhj");
        if (MainMenu::sInstance) MainMenu::sInstance->StartLHJGame();
        return;
    }
    PopRewardTimer = StartTask(IPopReward());
}

void GameCtrl::ClearRewardTimer() {
    StopTask(PopRewardTimer);
}

// Polls once a second while a panel is open, then still waits loopDropDelay: with the default
// delay, a panel closed after 2.5 s lets payment resume at about 3.1 s.
Task GameCtrl::WaitAfterPop() {
    while (MainMenu::sInstance && MainMenu::sInstance->IsUIPanelShowed())
        co_await WaitSeconds(1);
    co_await WaitSeconds(loopDropDelay);
}

// Cash is paid before coins, one ball per round. The singleton and the amounts are read again
// after each wait, so a LogicCtrl that went away ends the loops instead of being used.
Task GameCtrl::IPopReward() {
    while (LogicCtrl::sInstance && LogicCtrl::sInstance->lhjPopCashAmount > 0) {
        PopCashCoin();
        co_await WaitAfterPop();
    }
    while (LogicCtrl::sInstance && LogicCtrl::sInstance->lhjPopCoinAmount > 0) {
        PopCoinCoin();
        co_await WaitAfterPop();
    }
    co_await WaitSeconds(1);
    if (MainMenu::sInstance) MainMenu::sInstance->StartLHJGame();
}

void GameCtrl::PopCashCoin() {
    LogicCtrl* logic = LogicCtrl::sInstance.get();
    if (!logic) return;
    int type = logic->GetRewardCashBallType();
    // The owed amount goes down even when no ball can be made, so popping always ends.
    BallObj* ball = MakeBall(type);
    if (ball) {
        if (ShootArea* area = fullShootArea) {
            ball->transform().SetLocalPosition(area->GetRandomPos());
            if (auto* body = ball->GetComponent<Rigidbody>()) body->SetVelocity(area->GetShootSpeed());
        }
        ball->SetBallType(type);
        ball->OnDropBall();
    }
    logic->RemoveLHJPopCashAmount();
    if (ball) ballList.emplace_back(ball->gameObject());
}

void GameCtrl::PopCoinCoin() {
    LogicCtrl* logic = LogicCtrl::sInstance.get();
    if (!logic) return;
    BallObj* ball = MakeBall(0);
    if (ball) {
        if (ShootArea* area = fullShootArea) {
            ball->transform().SetLocalPosition(area->GetRandomPos());
            if (auto* body = ball->GetComponent<Rigidbody>()) body->SetVelocity(area->GetShootSpeed());
        }
        ball->SetBallType(0);
        ball->OnDropBall();
    }
    logic->RemoveLHJPopCoinAmount();
    if (ball) ballList.emplace_back(ball->gameObject());
}

void GameCtrl::LoadSaveBox(const std::shared_ptr<BallData>& data) {
    if (!data) return;
    BallObj* ball = MakeBall(data->ballType);
    if (!ball) return;
    ball->transform().SetLocalPosition({data->posX, data->posY, data->posZ});
    ball->transform().SetLocalRotation({data->rotX, data->rotY, data->rotZ, data->rotW});
    ball->SetBallType(data->ballType);
    // Ball and stored set now share one BallData, so changes to that record reach the next save.
    // OnDropBall is not called because the record is already in the set.
    ball->SetSaveData(data);
    ballList.emplace_back(ball->gameObject());
}

// Does not destroy the ball; the collectors do that after their own delays. A second call for the
// same ball finds no list entry to erase.
void GameCtrl::RemoveBall(SceneObject* obj) {
    if (!obj) return;
    auto it = std::find_if(ballList.begin(), ballList.end(), [obj](auto& r) { return r.get() == obj; });
    if (it != ballList.end()) ballList.erase(it);
    if (auto* ball = obj->GetComponent<BallObj>()) ball->RemoveSaveData();
    // Taken, it only drops out of sight until it is destroyed: it meets no other ball on the
    // way and costs the physics nothing.
    if (auto* body = obj->GetComponent<Rigidbody>()) body->detectCollisions = false;
}

void GameCtrl::ResetGame() {
    if (LogicCtrl* logic = LogicCtrl::sInstance.get()) {
        logic->SaveCurScore(0);
        logic->ClearGameLevel();
    }
    // The stored balls must go before the scene loads again, since the new GameCtrl's Start would
    // put them back.
    if (saveManager) saveManager->ClearAll();
    SceneManager::LoadScene(kSceneName);
}

} // namespace quokka::board
