#pragma once

namespace quokka::engine {
class SceneObject;
}

namespace quokka::scenes {

// The rating prompt under the canvas, hidden; returns its root for the menu.
engine::SceneObject* BuildRatingPanel(engine::SceneObject* canvas);

} // namespace quokka::scenes
