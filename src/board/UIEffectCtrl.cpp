/*
 * Switches effect objects on and off and handles a request that comes while the effect is already
 * showing. Awake publishes the instance through a static pointer and hides two of the effects.
 */
#include "board/UIEffectCtrl.h"

#include "engine/scene/Engine.h"
#include "engine/scene/Media.h"

namespace quokka::board {

using namespace engine;

void UIEffectCtrl::Awake() {
    sInstance = this;
    SetShown(slotEffectObj, false);
    SetShown(ballFellObj, false);
}

void UIEffectCtrl::OnDestroy() {
    // Another instance may have taken the pointer since, so only its current holder clears it.
    if (sInstance == this) sInstance = nullptr;
}

void UIEffectCtrl::ShowSlotEffect() {
    SceneObject* fx = slotEffectObj;
    if (!fx) return;
    if (fx->activeSelf()) {
        // The first flash keeps its own pending hide, so the repeat gets a copy with its own 3 s.
        SceneObject* extra = Engine::Instantiate(fx, gameObject());
        Engine::Destroy(extra, 3);
        return;
    }
    fx->SetActive(true);
    Invoke("HideSlotEffect", 3, &UIEffectCtrl::HideSlotEffect);
}

void UIEffectCtrl::HideSlotEffect() {
    SetShown(slotEffectObj, false);
}

void UIEffectCtrl::ShowBallFellEffect() {
    SceneObject* fx = ballFellObj;
    if (!fx) return;
    if (fx->activeSelf()) {
        if (auto* ps = fx->GetComponent<ParticleSystem>()) ps->Play();
        return;
    }
    fx->SetActive(true);
    if (auto* ps = fx->GetComponent<ParticleSystem>()) ps->Play();
}

void UIEffectCtrl::HideBallFellEffect() {
    SetShown(ballFellObj, false);
}

} // namespace quokka::board
