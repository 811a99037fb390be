#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace quokka::board {

// Switches the screen effects of the board: the basket's slot flash, the ball-fell
// particles and the fever-mode hints.
class UIEffectCtrl : public engine::Component {
public:
    static inline UIEffectCtrl* sInstance = nullptr;

    engine::Ref<engine::SceneObject> slotEffectObj;
    engine::Ref<engine::SceneObject> taptapObj;
    engine::Ref<engine::SceneObject> tapFigureObj;
    engine::Ref<engine::SceneObject> feverEffectObj;
    engine::Ref<engine::SceneObject> ballFellObj;

    // Shows the slot flash for 3 s; while it shows, an extra copy flashes for 3 s instead.
    void ShowSlotEffect();
    void HideSlotEffect();
    // Shows the ball-fell particles, or plays them again while they show.
    void ShowBallFellEffect();
    void HideBallFellEffect();
    void ShowTapTapEffect() { SetShown(taptapObj, true); }
    void HideTapTapEffect() { SetShown(taptapObj, false); }
    void ShowTapFigureEffect() { SetShown(tapFigureObj, true); }
    void HideTapFigureEffect() { SetShown(tapFigureObj, false); }
    void ShowFeverEffect() { SetShown(feverEffectObj, true); }
    void HideFeverEffect() { SetShown(feverEffectObj, false); }

    static void SetShown(engine::SceneObject* obj, bool shown) {
        if (obj) obj->SetActive(shown);
    }

protected:
    void Awake() override;
    void OnDestroy() override;
};

} // namespace quokka::board
