/*
 * Connects the settings screen to stored preferences and to the services behind its buttons. Start
 * binds the buttons and then lets InitToggle load the saved sound and vibration states into their
 * switches. From then on a switch callback writes its new state back, and sound is also applied at
 * once through AudioMgr.
 */
#include "ui/SettingPanel.h"

#include "core/GlobalConfig.h"
#include "engine/base/Application.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/Log.h"
#include "host/KW7Util.h"
#include "ui/AudioMgr.h"
#include "ui/MainMenu.h"

namespace quokka::ui {

using core::GlobalConfig;
using engine::PlayerPrefs;

namespace {
// Buttons that the scene lacks are skipped, so a reduced layout still works.
void Bind(engine::Button* b, std::function<void()> handler, void (*sound)()) {
    if (!b) return;
    b->onClick.AddListener(std::move(handler));
    b->onClick.AddListener(sound);
}
} // namespace

bool SettingPanel::IsSoundOpen() {
    // A key that was never written reads as 1, so sound starts switched on; the other two switches
    // follow the same rule.
    return PlayerPrefs::GetInt(kSoundKey, 1) == 1;
}
bool SettingPanel::IsMusicOpen() {
    return PlayerPrefs::GetInt(kMusicKey, 1) == 1;
}
bool SettingPanel::IsVibrateOpen() {
    return PlayerPrefs::GetInt(kVibrateKey, 1) == 1;
}

void SettingPanel::Start() {
    Bind(
        closeBtn, [this] { OnClosePanel(); }, &AudioMgr::CloseButtonClick);
    Bind(
        contactBtn, [this] { OnContactUS(); }, &AudioMgr::NormalButtonClick);
    Bind(
        privacyBtn, [this] { OnOpenPrivacyPolicy(); }, &AudioMgr::NormalButtonClick);
    Bind(
        termsBtn, [this] { OnOpenTermOfUse(); }, &AudioMgr::NormalButtonClick);
    Bind(
        languageBtn, [this] { OnClickLanguage(); }, &AudioMgr::NormalButtonClick);
    InitToggle();
}

void SettingPanel::InitToggle() {
    // The music switch stays as the scene set it: nothing reads its key.
    if (soundToggle) {
        soundToggle->SetCallBack([this] { OnUpdateSound(); });
        soundToggle->SetSelected(IsSoundOpen());
    }
    if (viToggle) {
        viToggle->SetCallBack([this] { OnUpdateVibrate(); });
        viToggle->SetSelected(IsVibrateOpen());
    }
}

void SettingPanel::OnUpdateSound() {
    bool on = soundToggle && soundToggle->IsSelected();
    PlayerPrefs::SetInt(kSoundKey, on ? 1 : 0);
    // Storing alone would not affect the running game, so the new state is passed on here as well.
    AudioMgr::SetAudio(on);
}

void SettingPanel::OnUpdateMusic() {
    PlayerPrefs::SetInt(kMusicKey, musicToggle && musicToggle->IsSelected() ? 1 : 0);
}

void SettingPanel::OnUpdateVibrate() {
    PlayerPrefs::SetInt(kVibrateKey, viToggle && viToggle->IsSelected() ? 1 : 0);
}

void SettingPanel::OnContactUS() {
    try {
        host::KW7Util::sendEmailWithCustomCommonInfo(GlobalConfig::contactEmail(), GlobalConfig::gameName, {},
                                                     kMailSuggestion, kMailInfo);
    } catch (const platform::HostError& e) {
        // Without a host that writes mails the button does nothing more than say so.
        foundation::Log::E("SettingPanel: contact mail failed:", e.what());
    }
}

void SettingPanel::OnOpenPrivacyPolicy() {
    engine::Application::OpenURL(GlobalConfig::policyLink());
}

void SettingPanel::OnOpenTermOfUse() {
    engine::Application::OpenURL(GlobalConfig::termsUseLink());
}

void SettingPanel::OnClickLanguage() {
    // ShowLanguagePanel also hides the menu's settings panel, so this object hides itself only
    // when there is no menu.
    if (MainMenu::sInstance)
        MainMenu::sInstance->ShowLanguagePanel();
    else
        gameObject()->SetActive(false);
}

void SettingPanel::OnClosePanel() {
    // The panel must be inactive before the menu is told, or OnCloseUIPanel would still find it
    // open and skip the waiting reward.
    gameObject()->SetActive(false);
    if (MainMenu::sInstance) MainMenu::sInstance->OnCloseUIPanel();
}

} // namespace quokka::ui
