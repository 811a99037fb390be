#include "scenes/StartScene.h"

#include "core/GameMain.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "uiframework/FrameworkMain.h"

namespace quokka::scenes {

void StartScene::Register() {
    engine::SceneManager::Register(kName, [] {
        engine::SceneObject* root = engine::SceneObject::Create("GameMain");
        root->AddComponent<core::GameMain>();
        // The framework's main object: pause and resume for its listeners, its clear hook at the end.
        engine::SceneObject::Create("FrameworkMain")->AddComponent<uiframework::FrameworkMain>();
    });
}

} // namespace quokka::scenes
