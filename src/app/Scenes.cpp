#include "app/Scenes.h"

#include "app/Session.h"
#include "app/StartScene.h"
#include "core/HandOver.h"
#include "engine/Engine.h"
#include "platform/HostBridge.h"
#include "ui/AudioMgr.h"

namespace quokka::app {

void RegisterScenes() {
    StartScene::Register();
    platform::HostBridge::InstallDesktopHost();
    core::HandOver::Get().closeButtonClick = [] { ui::AudioMgr::CloseButtonClick(); };
}

std::string StartSceneName() {
    return StartScene::kName;
}

std::string GameSceneName() {
    return "main";
}

void ApplySessionSettings(const SessionOptions&) {}

} // namespace quokka::app
