/*
 * Publishes the coin and cash ball templates through a static pointer that is cleared when the
 * component goes.
 */
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace quokka::board {

// Holds the two ball templates.
class NormalResCtrl : public engine::Component {
public:
    static inline NormalResCtrl* sInstance = nullptr;
    engine::Ref<engine::SceneObject> coinBallObj;
    engine::Ref<engine::SceneObject> cashBallObj;

protected:
    void Awake() override { sInstance = this; }
    void OnDestroy() override {
        // A newer instance may already have replaced this one; its pointer must stay.
        if (sInstance == this) sInstance = nullptr;
    }
};

} // namespace quokka::board
