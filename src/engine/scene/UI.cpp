/*
 * Turns taps, typing and screen points into changes of widget data. Input passes the clickability
 * test first, then alters the widget's state, then runs its listeners, which therefore read the
 * new state. Layout reads the transform hierarchy, and sprite sizes come from one table shared by
 * the process.
 */
#include "engine/scene/UI.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/base/Application.h"
#include "engine/scene/EngineState.h"

#include "engine/scene/SceneObject.h"

namespace quokka::engine {
namespace {
// Built on first use, so sizes can be registered even during static initialisation.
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

void Image::RegisterSpriteSize(const std::string& s, Vec2 size) {
    SpriteSizes()[s] = size;
}

bool Selectable::IsClickable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    // The walk starts at the widget itself and goes up to the root, so one blocking group disables
    // everything beneath it.
    for (const Transform* t = &transform(); t; t = t->parent())
        if (auto* g = t->gameObject()->GetComponent<CanvasGroup>();
            g && (!g->interactable || !g->blocksRaycasts))
            return false;
    return true;
}

bool Button::Click() {
    if (!IsClickable()) return false;
    detail::DeferDestroys defer;
    onClick.Invoke();
    return true;
}

void Toggle::SetIsOn(bool on) {
    // Setting the current value notifies no one, which also ends a listener's call back with the
    // same value.
    if (isOn == on) return;
    isOn = on;
    detail::DeferDestroys defer;
    onValueChanged.Invoke(on);
}

bool Toggle::Click() {
    if (!IsClickable()) return false;
    SetIsOn(!isOn);
    return true;
}

void InputField::Type(const std::string& value) {
    if (!IsClickable()) return;
    // A limit of zero or less leaves the text uncut.
    text = characterLimit > 0 && static_cast<int>(value.size()) > characterLimit
               ? value.substr(0, static_cast<size_t>(characterLimit))
               : value;
    detail::DeferDestroys defer;
    onValueChanged.Invoke(text);
    // Reads the member again, so a change made to it by an onValueChanged listener is passed on
    // here.
    onEndEdit.Invoke(text);
}

float CanvasScaler::ScaleFactor() const {
    float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    if (w <= 0 || h <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    float logW = std::log2(w / referenceResolution.x), logH = std::log2(h / referenceResolution.y);
    // Blends the ratios as logarithms: width ratio 2 and height ratio 1 at match 0.5 give 2^0.5,
    // about 1.41.
    return std::exp2(logW + (logH - logW) * std::clamp(matchWidthOrHeight, 0.0f, 1.0f));
}

Vec2 RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint) {
    const Transform* canvas = nullptr;
    // No break at the first hit: the last canvas found is the outermost.
    for (const Transform* t = &rect.transform(); t; t = t->parent())
        if (t->gameObject()->GetComponent<Canvas>()) canvas = t;
    float scale = 1;
    if (canvas)
        if (auto* scaler = canvas->gameObject()->GetComponent<CanvasScaler>()) scale = scaler->ScaleFactor();
    Vec3 onCanvas{(screenPoint.x - Screen::Width() * 0.5f) / scale,
                  (screenPoint.y - Screen::Height() * 0.5f) / scale, 0};
    Vec3 world = canvas ? canvas->TransformPoint(onCanvas) : onCanvas;
    Vec3 local = rect.transform().InverseTransformPoint(world);
    return {local.x, local.y};
}

} // namespace quokka::engine
