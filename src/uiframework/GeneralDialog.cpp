/*
 * Fills a dialog from its text and picture fields once it is created. OnCreate looks the parts up
 * by object name, so a template may lack any of them, then sets the content and hides each button
 * without a picture.
 */
#include "uiframework/GeneralDialog.h"

namespace quokka::uiframework {
namespace {

// Searches depth first: a child's whole subtree comes before its next sibling, and t itself isn't
// tested.
engine::SceneObject* FindByName(engine::Transform& t, const std::string& name) {
    for (engine::Transform* c : t.children()) {
        if (c->gameObject()->name == name) return c->gameObject();
        if (auto* found = FindByName(*c, name)) return found;
    }
    return nullptr;
}

// Turns a backslash followed by n into a line break; other backslashes, including one at the end,
// stay.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool ApplyButton(engine::SceneObject* button, const std::string& picture) {
    if (!button) return false;
    if (auto* image = button->GetComponent<engine::Image>()) {
        image->sprite = picture;
        if (!picture.empty()) image->SetNativeSize();
    }
    button->SetActive(!picture.empty());
    return !picture.empty();
}

} // namespace

void GeneralDialog::OnCreate() {
    Dialog::OnCreate();
    engine::SceneObject* c = FindByName(transform(), "content");
    content = c ? c->GetComponent<engine::Text>() : nullptr;
    buttonNegative = FindByName(transform(), "button_negative");
    buttonPositive = FindByName(transform(), "button_positive");
    buttons = FindByName(transform(), "buttons");
    SetContentText(m_Content);
    bool negative = ApplyButton(buttonNegative.get(), m_ButtonNegativeBg);
    bool positive = ApplyButton(buttonPositive.get(), m_ButtonPositiveBg);
    // The container goes only when neither button is shown.
    if (buttons && !negative && !positive) buttons->SetActive(false);
}

void GeneralDialog::SetContentText(const std::string& text) {
    // Stored even while content is null, so a text set before OnCreate is applied there.
    m_Content = text;
    if (content) content->text = Unescape(text);
}

} // namespace quokka::uiframework
