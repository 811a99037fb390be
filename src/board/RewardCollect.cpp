/*
 * Pays for a ball that enters a hole and takes it off the board. The trigger marks the ball as
 * rewarded, CollectReward turns its type and the hole's ratio into coins, cash or a gauge step,
 * and GameCtrl then drops the ball and its record. Coins and cash go to the wallet, and a label
 * flies from the hole's screen position to show them.
 */
#include "board/RewardCollect.h"
#include "ui/AudioMgr.h"

#include <algorithm>

#include "board/BallObj.h"
#include "board/GameCtrl.h"
#include "core/LogicCtrl.h"
#include "engine/scene/Media.h"
#include "engine/scene/SceneObject.h"
#include "foundation/Log.h"
#include "ui/LanguageCtrl.h"
#include "wallet/LocalWindfall.h"
#include "wallet/MoneyPanel.h"
#include "wallet/NumberFormat.h"

namespace quokka::board {

using namespace engine;
using core::LogicCtrl;
using wallet::LocalWindfall;

namespace {
// The flying label of the money panel, when the scene has one.
void Fly(int type, Vec3 screenPos, const std::string& value) {
    if (wallet::MoneyPanel* panel = wallet::MoneyPanel::s_Instance.get())
        panel->FlyEffect(type, screenPos, value);
}
} // namespace

std::string RewardCollect::Money(float value) {
    // The wallet's own "#0.00", so a label never reads a cent off the balance it flies to.
    return wallet::NumberFormat::Fixed2(value);
}

float RewardCollect::CashValueOf(int ballType) {
    LogicCtrl* logic = LogicCtrl::sInstance.get();
    if (!logic || logic->cashHelpList.empty()) return 0;
    // Type 1 is row 0; with three rows, type 5 is clamped to row 2.
    int row = std::clamp(ballType - 1, 0, static_cast<int>(logic->cashHelpList.size()) - 1);
    return logic->cashHelpList[row].value;
}

bool RewardCollect::IsHasCashEffect(float v) {
    if (v >= 0.01f) return true;
    float cash = LocalWindfall::Instance ? LocalWindfall::Instance->GetCash() : 0;
    // Less than a cent still counts when it changes the shown balance: 1.004 plus 0.003 turns 1.00
    // into 1.01.
    return Money(cash) != Money(cash + v);
}

std::string RewardCollect::GetCashStr(float v) {
    // Multiplied before the one-cent floor is applied: 0.004 reads 0.02 in Portuguese and 0.01
    // otherwise.
    if (ui::LanguageCtrl::GetCurLanguage() == ui::Portuguese) v *= 5;
    return v >= 0.01f ? Money(v) : "0.01";
}

Vec3 RewardCollect::GetScreenPos() {
    // Without a main camera the last known position is returned.
    if (Camera* cam = Camera::Main()) worldPos = cam->WorldToScreenPoint(transform().position());
    return worldPos;
}

void RewardCollect::OnTriggerEnter(Collider* other) {
    SceneObject* ball = BallObj::BallOf(other);
    if (!ball) return;
    auto* b = ball->GetComponent<BallObj>();
    if (b && !b->IsGetBallReward()) {
        // Marked before paying, so a ball that enters again, here or in another hole, is not paid
        // twice.
        b->OnGetBallReward();
        CollectReward(b->ballType);
        if (BallObj::sOnEnd) BallObj::sOnEnd(ball, b->ballType, BallObj::End::Hole, ratio);
        if (GameCtrl::sInstance) GameCtrl::sInstance->RemoveBall(ball);
    }
    BallObj::DestroyBall(ball, 2);
}

void RewardCollect::CollectReward(int ballType) {
    // A hole that no plan row reached has -1 and pays like a ratio of 0.
    int r = std::max(ratio, 0);
    foundation::Log::printc("CollectReward", ballType, r);
    LocalWindfall* wallet = LocalWindfall::Instance;
    LogicCtrl* logic = LogicCtrl::sInstance.get();
    bool coin = BallObj::IsCoinBall(ballType);
    float cashValue = coin ? 0 : CashValueOf(ballType);
    if (r != 0) {
        ui::AudioMgr::PlaySoundStatic("numberHole");
        if (coin) {
            if (wallet) wallet->AddCoin(r);
            Fly(2, GetScreenPos(), std::to_string(r));
        } else {
            float amount = cashValue * static_cast<float>(r);
            if (wallet) wallet->AddCash(amount);
            if (IsHasCashEffect(amount)) Fly(1, GetScreenPos(), GetCashStr(amount));
        }
        return;
    }
    if (coin) {
        ui::AudioMgr::PlaySoundStatic("dogHole");
        if (logic && !logic->isFreeMode) logic->AddDogAmount(1);
        return;
    }
    // At ratio 0 a cash ball still pays its plain value once, while a coin ball pays no coins.
    if (wallet) wallet->AddCash(cashValue);
    if (IsHasCashEffect(cashValue)) Fly(1, GetScreenPos(), GetCashStr(cashValue));
}

} // namespace quokka::board
