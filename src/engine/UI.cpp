/*
 * Implements the state and input rules of the UI components, without drawing. Clicks and typing
 * first pass IsClickable, then change the component's state and invoke its events.
 */
#include "engine/UI.h"

#include <map>

#include "engine/SceneObject.h"

namespace quokka::engine {
namespace {
// A local static is built on first call, so sizes can be registered even during static
// initialization.
std::map<std::string, Vec2>& SpriteSizes() {
    static std::map<std::string, Vec2> m;
    return m;
}
} // namespace

Vec2 RectTransform::anchoredPosition() const {
    Vec3 p = transform().localPosition();
    return {p.x, p.y};
}

void RectTransform::SetAnchoredPosition(Vec2 p) {
    Vec3 l = transform().localPosition();
    transform().SetLocalPosition({p.x, p.y, l.z});
}

const std::string& Text::Shown() const {
    static const std::string kEmpty;
    return isActiveAndEnabled() ? text : kEmpty;
}

void Image::SetNativeSize() {
    auto it = SpriteSizes().find(sprite);
    if (it == SpriteSizes().end()) return;
    if (auto* rt = GetComponent<RectTransform>()) rt->sizeDelta = it->second;
}

void Image::RegisterSpriteSize(const std::string& s, Vec2 size) { SpriteSizes()[s] = size; }

// Walks from this object up to the root; a single CanvasGroup on the way with interactable or
// blocksRaycasts off disables everything below it.
bool Selectable::IsClickable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    for (const Transform* t = &transform(); t; t = t->parent())
        if (auto* g = t->gameObject()->GetComponent<CanvasGroup>(); g && (!g->interactable || !g->blocksRaycasts))
            return false;
    return true;
}

bool Button::Click() {
    if (!IsClickable()) return false;
    onClick.Invoke();
    return true;
}

void Toggle::SetIsOn(bool on) {
    if (isOn == on) return;
    // Stored before the event, so a listener that sets the same value again returns early instead
    // of recursing.
    isOn = on;
    onValueChanged.Invoke(on);
}

bool Toggle::Click() {
    if (!IsClickable()) return false;
    SetIsOn(!isOn);
    return true;
}

// Replaces the whole text. With a limit of 3, "abcde" becomes "abc"; a limit of 0 or less means
// none.
void InputField::Type(const std::string& value) {
    if (!IsClickable()) return;
    text = characterLimit > 0 && static_cast<int>(value.size()) > characterLimit
               ? value.substr(0, static_cast<size_t>(characterLimit))
               : value;
    onValueChanged.Invoke(text);
    onEndEdit.Invoke(text);
}

} // namespace quokka::engine
