/*
 * Supplies the game's default parameters, starts the fetch when the component starts and keeps its
 * game object across scene loads.
 */
#include "remote/GameFirebaseRemoteConfig.h"

#include "engine/scene/Engine.h"

namespace quokka::remote {

GameFirebaseRemoteConfig::Parameters GameFirebaseRemoteConfig::getDefaults() {
    return {{"InsertAdCD", int64_t{10}}, {"insertAdOpen", true}};
}

void GameFirebaseRemoteConfig::Start() {
    init([this] { OnFetchDataSuccess(); });
    engine::DontDestroyOnLoad(gameObject());
}

} // namespace quokka::remote
