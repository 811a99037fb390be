/*
 * Registers under kName a builder that, when run, creates one root object carrying the GameMain
 * component.
 */
#include "app/StartScene.h"

#include "core/GameMain.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace quokka::app {

void StartScene::Register() {
    engine::SceneManager::Register(kName, [] {
        engine::SceneObject* root = engine::SceneObject::Create("GameMain");
        root->AddComponent<core::GameMain>();
    });
}

} // namespace quokka::app
