/*
 * Opens layers from registered templates and darkens the area around a chosen element. Show, in
 * the header, takes a template, directly or from the shared map, adds it through the LayerManager
 * and stores on the new dialog the manager and listener that Dismiss and OnClick use. The mask
 * code measures the reference rectangle in the parent's space and lays plain coloured rectangles
 * beside it.
 */
#include "uiframework/Dialog.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/base/Application.h"
#include "engine/base/ParseNumber.h"
#include "engine/base/ProcessState.h"
#include "engine/scene/UI.h"

namespace quokka::uiframework {

// Built on first use, so a template can be registered while other statics are still being set up.
// The registered hook empties the map, which drops the references it holds.
std::map<std::string, engine::Ref<LayerMain>>& Dialog::Templates() {
    static std::map<std::string, engine::Ref<LayerMain>> templates;
    static const engine::ProcessState::Registration kProcessState{engine::ProcessState::Stage::Game,
                                                                  [] { Templates().clear(); }};
    return templates;
}

// __cxa_demangle allocates with malloc, hence std::free. Namespaces are cut off, "a::b::Shop"
// becoming "Shop"; if demangling fails, the raw name is used.
std::string Dialog::Demangle(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                             std::free);
    std::string name = status == 0 && d ? d.get() : mangled;
    if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
    return name;
}

// The base runs first so that these two settings stand. With m_BanEscape at its default of true,
// canEscape becomes false.
void Dialog::OnCreate() {
    LayerMain::OnCreate();
    m_DestroyOnClose = true;
    canEscape = !m_BanEscape;
}

void Dialog::OnClick(engine::SceneObject* go) {
    if (listener)
        listener(this, go);
    else
        Dismiss();
}

void Dialog::Dismiss(bool animate) {
    if (CanClick() && layerManager) layerManager->PopLayer(animate);
}

// Eight digits put alpha in the top byte: "#99000000" gives black with alpha 153 / 255 = 0.6. Six
// digits carry no alpha and come out opaque.
engine::Color Dialog::ParseColor(const std::string& text) {
    std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    std::optional<uint32_t> parsed;
    if (hex.size() == 6 || hex.size() == 8) parsed = engine::ParseNumber<uint32_t>(hex, 16);
    if (!parsed) return engine::Color::White();
    auto part = [v = *parsed](int shift) { return static_cast<float>((v >> shift) & 0xFF) / 255.0f; };
    if (hex.size() == 6) return {part(16), part(8), part(0), 1.0f};
    return {part(16), part(8), part(0), part(24)};
}

void Dialog::AddMask(engine::Transform* refRt, engine::Vec2 margin, MaskType maskType,
                     const std::string& color) {
    if (!refRt) return;
    engine::Transform* mask = transform().Find("mask");
    engine::Transform& parent = mask ? *mask : transform();
    // The reference rectangle in the mask's space, widened by the margin and rounded to whole units.
    engine::Vec2 size{0, 0}, pivot{0.5f, 0.5f};
    if (auto* rt = refRt->gameObject()->GetComponent<engine::RectTransform>()) {
        size = rt->sizeDelta;
        pivot = rt->pivot;
    }
    engine::Vec3 c = parent.InverseTransformPoint(refRt->position());
    // Rounding goes outward: a centre at 10, width 101, pivot 0.5 and margin 5 give left
    // floor(-45.5) = -46 and right ceil(65.5) = 66.
    float left = std::floor(c.x - pivot.x * size.x - margin.x);
    float right = std::ceil(c.x + (1 - pivot.x) * size.x + margin.x);
    float bottom = std::floor(c.y - pivot.y * size.y - margin.y);
    float top = std::ceil(c.y + (1 - pivot.y) * size.y + margin.y);
    // The area to cover: the mask's own rectangle, or the screen.
    engine::Vec2 area{static_cast<float>(engine::Screen::Width()),
                      static_cast<float>(engine::Screen::Height())};
    if (auto* prt = parent.gameObject()->GetComponent<engine::RectTransform>()) area = prt->sizeDelta;
    float aL = -area.x / 2, aR = area.x / 2, aB = -area.y / 2, aT = area.y / 2;
    float x0 = aL, x1 = aR, y0 = aB, y1 = aT;
    const char* name = "mask_top";
    // Top and bottom take the full width, left and right only the height between them, so the four
    // translucent pieces of AddMaskAround meet without overlapping into darker strips.
    switch (maskType) {
    case MaskType::Top:
        y0 = top, name = "mask_top";
        break;
    case MaskType::Bottom:
        y1 = bottom, name = "mask_bottom";
        break;
    case MaskType::Left:
        x1 = left, y0 = bottom, y1 = top, name = "mask_left";
        break;
    case MaskType::Right:
        x0 = right, y0 = bottom, y1 = top, name = "mask_right";
        break;
    }
    auto* piece = engine::SceneObject::Create(name, parent.gameObject());
    auto* rt = piece->AddComponent<engine::RectTransform>();
    // A reference reaching past the area would give a negative size; it becomes 0 instead.
    rt->sizeDelta = {std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    piece->transform().SetLocalPosition({(x0 + x1) / 2, (y0 + y1) / 2, 0});
    auto* image = piece->AddComponent<engine::Image>();
    image->color = ParseColor(color.empty() ? DEFAULT_MASK_COLOR : color);
}

void Dialog::AddMaskAround(engine::Transform* refRt, engine::Vec2 margin, const std::string& color) {
    AddMask(refRt, margin, MaskType::Top, color);
    AddMask(refRt, margin, MaskType::Left, color);
    AddMask(refRt, margin, MaskType::Right, color);
    AddMask(refRt, margin, MaskType::Bottom, color);
}

} // namespace quokka::uiframework
