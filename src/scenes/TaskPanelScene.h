#pragma once

namespace quokka::engine {
class SceneObject;
}

namespace quokka::scenes {

// The daily-task panel under the canvas, hidden; returns its root for the menu.
engine::SceneObject* BuildTaskPanel(engine::SceneObject* canvas);

} // namespace quokka::scenes
