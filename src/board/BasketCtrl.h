#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace quokka::board {

// The basket: a ball that falls in wins a main slot-machine chance.
class BasketCtrl : public engine::Component {
public:
    engine::Ref<engine::SceneObject> slotEffectObj;

    void HideSlotEffect();

protected:
    void Start() override { HideSlotEffect(); }
    void OnTriggerEnter(engine::Collider* other) override { Handle(other, 0); }
    void OnTriggerStay(engine::Collider* other) override { Handle(other, 2); }

private:
    void Handle(engine::Collider* other, float destroyDelay);
    void Collect();
};

} // namespace quokka::board
