#pragma once

namespace quokka::engine {
class SceneObject;
}

namespace quokka::scenes {

// The language choice under the canvas, hidden; returns its root for the menu.
engine::SceneObject* BuildLanguagePanel(engine::SceneObject* canvas);

} // namespace quokka::scenes
