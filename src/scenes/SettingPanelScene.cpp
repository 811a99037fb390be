#include "scenes/SettingPanelScene.h"

#include "scenes/WidgetKit.h"
#include "ui/SettingPanel.h"
#include "ui/ToggleButton.h"

namespace quokka::scenes {

using namespace engine;
using namespace kit;

namespace {
// A switch whose caption tells its state: the "on" text or the "off" text is shown.
ui::ToggleButton* Switch(const std::string& name, SceneObject* parent, const std::string& what, Vec2 at) {
    Button* b = CaptionButton(name, parent, "", at);
    auto* toggle = b->gameObject()->AddComponent<ui::ToggleButton>();
    toggle->clickBtn = b;
    toggle->selObj = Label(name + "On", b->gameObject(), what + ": on")->gameObject();
    toggle->unSelObj = Label(name + "Off", b->gameObject(), what + ": off")->gameObject();
    toggle->SetSelected(true);
    return toggle;
}
} // namespace

SceneObject* BuildSettingPanel(SceneObject* canvas) {
    SceneObject* root = Box(names::kSettingPanel, canvas, {1080, 1920});
    root->SetActive(false);
    auto* panel = root->AddComponent<ui::SettingPanel>();
    Label("TitleText", root, "Settings", {0, 600});
    panel->closeBtn = CaptionButton(names::kCloseButton, root, "Close", {440, 600});
    panel->soundToggle = Switch("SoundBtn", root, "Sound", {0, 400});
    panel->viToggle = Switch("VibrateBtn", root, "Vibration", {0, 250});
    // The music switch has no reader in this game, so the scene leaves it out.
    panel->contactBtn = CaptionButton("ContactBtn", root, "Contact us", {0, 50});
    panel->privacyBtn = CaptionButton("PrivacyBtn", root, "Privacy policy", {0, -100});
    panel->termsBtn = CaptionButton("TermsBtn", root, "Terms of use", {0, -250});
    panel->languageBtn = CaptionButton(names::kLanguageButton, root, "Language", {0, -400});
    return root;
}

} // namespace quokka::scenes
