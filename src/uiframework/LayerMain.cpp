/*
 * Connects one screen's view tree to the layer stack. On creation, buttons are routed through
 * OnClickChecked, which reaches OnClick only when CanClick agrees. Stack requests are forwarded to
 * layerManager, which has to be set first: while it is null, pushes and pops return null and the
 * default CanClick drops clicks.
 */
#include "uiframework/LayerMain.h"

#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"
#include "uiframework/LayerManager.h"

namespace quokka::uiframework {

void LayerMain::OnCreate() {
    // The lambda takes itself as an argument because it has no name to recurse by; a tagged object
    // goes with its whole subtree, so only untagged ones are searched.
    auto dropEditorOnly = [](auto& self, engine::Transform& t) -> void {
        for (engine::Transform* c : t.children()) {
            if (c->gameObject()->CompareTag("EditorOnly"))
                engine::Destroy(c->gameObject());
            else
                self(self, *c);
        }
    };
    dropEditorOnly(dropEditorOnly, transform());
    for (engine::Button* b : GetComponentsInChildren<engine::Button>(true)) {
        engine::SceneObject* go = b->gameObject();
        b->onClick.AddListener([this, go] { OnClickChecked(go); });
    }
    canEscape = false;
}

bool LayerMain::CanClick() {
    return layerManager && layerManager->CanClick(this);
}

void LayerMain::OnClickChecked(engine::SceneObject* go) {
    if (CanClick()) OnClick(go);
}

void LayerMain::OnBackPressed() {
    if (!layerManager) return;
    if (layerManager->GetVisibleLayersCount() > 1)
        layerManager->PopLayer(true);
    else
        LayerManager::SendToBackground();
}

bool LayerMain::OnBannerChange(float bannerHeight) {
    // Returning false makes the manager adjust bottomOffset instead. With an offset of 40, a
    // banner of height 50 puts the layer at y 40, and height 0 puts it back at y 0.
    if (m_OffsetYOnBanner == 0) return false;
    engine::Vec3 p = transform().localPosition();
    p.y = bannerHeight > 0 ? static_cast<float>(m_OffsetYOnBanner) : 0.0f;
    transform().SetLocalPosition(p);
    return true;
}

LayerMain* LayerMain::PushLayer(const std::string& n, bool animate, Message* msg) {
    return layerManager ? layerManager->PushLayer(n, animate, msg) : nullptr;
}
LayerMain* LayerMain::PopLayer(bool animate) {
    return layerManager ? layerManager->PopLayer(animate) : nullptr;
}
LayerMain* LayerMain::PopToLayer(const std::string& n) {
    return layerManager ? layerManager->PopToLayer(n) : nullptr;
}
bool LayerMain::IsVisible() const {
    return gameObject() && gameObject()->activeSelf();
}
bool LayerMain::IsAppPausing() const {
    return layerManager && layerManager->IsAppPausing();
}

} // namespace quokka::uiframework
