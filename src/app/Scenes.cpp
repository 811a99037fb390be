#include "app/Scenes.h"

#include "app/Session.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace quokka::app {

void RegisterScenes() {
    using namespace quokka::engine;
    if (!SceneManager::Has("Start")) {
        // The game's scenes register here as they are built; until then the start
        // scene is an empty board so the runner and front end have something to show.
        SceneManager::Register("Start", [] { SceneObject::Create("Start"); });
    }
}

std::string StartSceneName() { return "Start"; }

void ApplySessionSettings(const SessionOptions&) {}

} // namespace quokka::app
