#pragma once
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace quokka::engine {
class SceneObject;
}

namespace quokka::uiframework {

class LayerManager;
class Message;

// Base of every screen (layer) on the layer stack. The manager calls the virtual
// hooks as layers are pushed, covered, uncovered and popped.
class LayerMain : public engine::Component {
public:
    // Scene-set: animation names under "Animation/" (empty: the manager's defaults).
    std::string m_EnterAnimation;
    std::string m_ExitAnimation;
    // Runs after the enter animation.
    std::string m_NormalAnimation;
    bool m_DestroyOnClose = false;
    bool m_BannerLayoutEnable = false;
    int m_OffsetYOnBanner = 0;

    engine::Ref<LayerManager> layerManager;
    bool isTemplate = false;
    bool sourceDataChanged = false;
    bool canEscape = false;
    int sortingOrder = 0;
    // The layer's bottom edge offset, moved to make room for a banner.
    float bottomOffset = 0;

    virtual void OnShow() {}
    virtual void OnTranslucentShow() {}
    virtual void OnEnterAnimationEnd() {}
    virtual void OnExitAnimationStart() {}
    virtual void OnHide() {}
    virtual void OnTranslucentHide() {}
    virtual void OnAppResume(float) {}
    virtual void OnAppPause() {}
    virtual bool CanClick();
    virtual void OnClick(engine::SceneObject*) {}
    // True when the message was handled.
    virtual bool HandleMessage(Message*) { return false; }
    virtual bool IsOpaque() { return true; }
    virtual bool IsDialog() { return false; }
    // Pops this layer, or leaves the application when it is the only one.
    virtual void OnBackPressed();
    // True when the layer made room for the banner itself.
    virtual bool OnBannerChange(float bannerHeight);

    // A button of the view tree was clicked: passed on when the layer may take clicks.
    void OnClickChecked(engine::SceneObject* go);
    LayerMain* PushLayer(const std::string& name, bool animate = true, Message* msg = nullptr);
    LayerMain* PopLayer(bool animate = true);
    LayerMain* PopToLayer(const std::string& name);
    bool IsVisible() const;
    bool IsAppPausing() const;
    const std::string& layerName() const { return name(); }

protected:
    void Awake() final { OnCreate(); }
    // When created: drops the editor-only objects of the view tree and binds every button.
    virtual void OnCreate();
};

} // namespace quokka::uiframework
