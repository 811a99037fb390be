#pragma once

namespace quokka::engine {
class SceneObject;
}

namespace quokka::scenes {

// The slot and money screens of the game scene, each built under the canvas the
// way a scene file would set it up. Each returns the panel's root object; the
// panels the main menu opens come back hidden, the money panel and the two boxes'
// holders active (their boxes hidden).
engine::SceneObject* BuildFreeStepPanel(engine::SceneObject* canvas);
engine::SceneObject* BuildShowRewardPanel(engine::SceneObject* canvas);
engine::SceneObject* BuildLhjRewardPanel(engine::SceneObject* canvas);
engine::SceneObject* BuildMoneyPanel(engine::SceneObject* canvas);
engine::SceneObject* BuildRedeemPanel(engine::SceneObject* canvas);
engine::SceneObject* BuildCashOutPanel(engine::SceneObject* canvas);
engine::SceneObject* BuildNetErrorPanel(engine::SceneObject* canvas);
engine::SceneObject* BuildMessageBox(engine::SceneObject* canvas);

} // namespace quokka::scenes
