/*
 * Declares the settings panel together with the preference keys behind its switches. The static
 * queries read the stored state and need no panel instance, while the update methods write it from
 * the switches.
 */
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/UI.h"
#include "ui/ToggleButton.h"

namespace quokka::ui {

// Sound and vibration switches, the contact mail, the policy and terms links and
// the way to the language panel.
class SettingPanel : public engine::Component {
public:
    // The three state keys hold 1 for on and 0 for off. Renaming one would lose the player's saved
    // choice.
    static constexpr const char* kSoundKey = "Sound_State";
    static constexpr const char* kMusicKey = "Music_State";
    static constexpr const char* kVibrateKey = "Vibrate_State";
    static constexpr const char* kMailSuggestion = "My problem / suggestion is: ";
    static constexpr const char* kMailInfo = "Please don't delete the important info below!--";

    // Any of these references may be empty; the code tests them before use.
    engine::Ref<ToggleButton> soundToggle, musicToggle, viToggle;
    engine::Ref<engine::Button> closeBtn, contactBtn, privacyBtn, termsBtn, languageBtn;

    static bool IsSoundOpen();
    static bool IsMusicOpen();
    static bool IsVibrateOpen();

    void OnUpdateSound();
    void OnUpdateMusic();
    void OnUpdateVibrate();
    void OnContactUS();
    void OnOpenPrivacyPolicy();
    void OnOpenTermOfUse();
    void OnClickLanguage();
    void OnClosePanel();

protected:
    void Start() override;

private:
    void InitToggle();
};

} // namespace quokka::ui
