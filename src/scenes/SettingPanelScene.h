#pragma once

namespace quokka::engine {
class SceneObject;
}

namespace quokka::scenes {

// The settings panel under the canvas, hidden; returns its root for the menu.
engine::SceneObject* BuildSettingPanel(engine::SceneObject* canvas);

} // namespace quokka::scenes
