/*
 * Registers the scenes and the desktop host, and carries session options to the ad network and
 * attribution.
 */
#include "app/Scenes.h"

#include "app/GameScene.h"
#include "app/ProductRewardScene.h"
#include "app/Session.h"
#include "app/StartScene.h"
#include "engine/Engine.h"
#include "platform/AdNetwork.h"
#include "platform/AppsFlyer.h"
#include "platform/HostBridge.h"

namespace quokka::app {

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
    return "main";
}

void ApplySessionSettings(const SessionOptions& options) {
    // Starts from the current settings, so fields not set here keep their values.
    auto settings = platform::AdNetwork::Instance().GetSettings();
    settings.fillRate = options.adFill;
    settings.seed = options.seed;
    // A run faster than real time moves the ad network's clock with the frames.
    settings.manualClock = !options.realtime;
    platform::AdNetwork::Instance().Configure(settings);
    platform::AppsFlyer::SetCampaignFile(options.CampaignFile());
}

void AdvancePlatformClocks(const SessionOptions& options, double seconds) {
    // The condition must match manualClock above: the clock is moved by hand exactly when the
    // session is not in real time.
    if (!options.realtime) platform::AdNetwork::Instance().AdvanceTime(seconds);
}

} // namespace quokka::app
