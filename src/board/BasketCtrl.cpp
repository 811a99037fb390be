/*
 * Rewards a ball once for touching the basket's trigger, with the ball's own reward flag as the
 * guard. Contacts after the first only reach the destruction request, which is immediate on
 * entering and 2 seconds later on staying.
 */
#include "board/BasketCtrl.h"
#include "ui/AudioMgr.h"

#include "board/BallObj.h"
#include "board/GameCtrl.h"
#include "board/UIEffectCtrl.h"
#include "ui/MainMenu.h"

namespace quokka::board {

using namespace engine;

void BasketCtrl::HideSlotEffect() {
    if (SceneObject* fx = slotEffectObj) fx->SetActive(false);
}

void BasketCtrl::Handle(Collider* other, float destroyDelay) {
    SceneObject* ball = BallObj::BallOf(other);
    if (!ball) return;
    auto* b = ball->GetComponent<BallObj>();
    if (b && !b->IsGetBallReward()) {
        // The flag is set before anything is paid, so a repeated contact cannot add a second
        // chance.
        b->OnGetBallReward();
        Collect();
        if (BallObj::sOnEnd) BallObj::sOnEnd(ball, b->ballType, BallObj::End::Basket, 0);
        if (GameCtrl::sInstance) GameCtrl::sInstance->RemoveBall(ball);
    }
    BallObj::DestroyBall(ball, destroyDelay);
}

void BasketCtrl::Collect() {
    ui::AudioMgr::PlaySoundStatic("slotHole");
    if (SceneObject* fx = slotEffectObj) fx->SetActive(true);
    if (UIEffectCtrl::sInstance) UIEffectCtrl::sInstance->ShowSlotEffect();
    if (ui::MainMenu::sInstance) ui::MainMenu::sInstance->AddLhjCount(1);
    Invoke("HideSlotEffect", 3, &BasketCtrl::HideSlotEffect);
}

} // namespace quokka::board
