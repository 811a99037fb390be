/*
 * Ties the separate scenes together for start-up: one call registers the start, game and
 * lucky-spin scenes, and two functions give the names to load them by.
 */
#include "scenes/Scenes.h"

#include "engine/scene/Engine.h"
#include "platform/HostBridge.h"
#include "scenes/GameScene.h"
#include "scenes/ProductRewardScene.h"
#include "scenes/SceneNames.h"
#include "scenes/StartScene.h"

namespace quokka::scenes {

void RegisterScenes() {
    StartScene::Register();
    platform::HostBridge::InstallDesktopHost();
    GameScene::Register();
    RegisterProductRewardScene();
}

std::string StartSceneName() {
    return StartScene::kName;
}

std::string GameSceneName() {
    return names::kGameScene;
}

} // namespace quokka::scenes
