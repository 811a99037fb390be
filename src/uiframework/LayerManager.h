#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/UI.h"
#include "uiframework/LayerMain.h"

namespace quokka::uiframework {

class Message;
class UIAnimation;

// The stack of layers (screens and dialogs) on the main object "Main". A push shows
// the layer on top with its enter animation, and when that ends tells the layers below
// they are covered; a pop plays the exit animation and uncovers the layer below. One
// transition at a time: pushes meanwhile wait in a queue, pops are refused.
//
//     auto* lm = LayerManager::Instance();
//     lm->PushLayer("Shop");          // registered in m_Layers (a live layer or a template)
//     Dialog::Show<GeneralDialog>(confirmTemplate, [](Dialog* d, SceneObject* clicked) { ... });
//     lm->PopLayer();
class LayerManager : public engine::Component {
public:
    // Scene-set.
    engine::Ref<engine::Canvas> m_Canvas;
    engine::Ref<engine::SceneObject> m_Container;
    std::string m_LayerDefaultEnterAnimation;
    std::string m_LayerDefaultExitAnimation;
    std::string m_DialogDefaultEnterAnimation;
    std::string m_DialogDefaultExitAnimation;
    std::vector<engine::Ref<LayerMain>> m_Layers;
    int m_BasicSortingOrder = 0;

    // The manager of the main object; throws when there is none.
    static LayerManager* Instance();
    // The main object "Main", made when missing.
    static engine::SceneObject* MainObject();
    // Sends the application to the background (set by the host bridge); quits when unset.
    static std::function<void()> sMoveTaskToBack;
    static void SendToBackground();

    LayerMain* PushLayer(const std::string& name, bool animate = true, Message* msg = nullptr);
    LayerMain* PopLayer(bool animate = true);
    LayerMain* PopToLayer(const std::string& name);
    LayerMain* AddLayer(LayerMain* layerTemplate, bool animate);
    void DismissDialogs();
    void InitLayers();
    LayerMain* GetCurrentLayer() const { return mCurrentLayer.get(); }
    bool IsCurrentLayer(const std::string& name) const;
    int GetVisibleLayersCount() const { return static_cast<int>(mLayerStack.size()); }
    bool CanClick(LayerMain* layer) const;
    void DispatchMessage(const std::string& name, Message* msg);
    void SetLayerSortingOrder(LayerMain* layer, int order);
    void SetBannerHeightInLocal(float height);
    void OnAppPause();
    void OnAppResume(float pauseDuration);
    bool IsAppPausing() const { return mIsAppPausing; }
    void OnForceClose(LayerMain* layer);
    // The back key: handed to the current layer.
    void OnBackKey();
    void LogStack(const std::string& info) const;
    std::string StackText() const;
    bool IsAnimating() const { return mLayerAnimating; }
    // The registered layer of that name (a live layer or a template), or nullptr.
    LayerMain* FindLayer(const std::string& name) const;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void CheckTemplates();
    void OnEnterAnimationEnd();
    void OnExitAnimationEnd();
    void AfterTransition();
    void LayoutBanner(LayerMain* layer);
    engine::Task BannerTween(engine::Ref<LayerMain> layer, float from, float to, float seconds);
    std::string EnterAnimationOf(LayerMain* layer) const;
    std::string ExitAnimationOf(LayerMain* layer) const;
    engine::SceneObject* InstantiateUnderContainer(LayerMain* layerTemplate, LayerMain*& copy);
    void EraseFromStack(LayerMain* layer);

    static LayerManager* sInstance;
    static engine::SceneObject* sMainObject;

    std::vector<engine::Ref<LayerMain>> mLayerStack;
    std::vector<std::string> mDeferredAddingLayerNames;
    std::vector<bool> mDeferredAddingLayerAnimates;
    std::vector<Message*> mDeferredAddingLayerMessages;
    std::vector<engine::Ref<LayerMain>> mDisappearingLayers;
    std::vector<bool> mDisappearingLayersAnimates;
    engine::Ref<LayerMain> mCurrentLayer;
    bool mLayerAnimating = false;
    int mLayerToRemoveBegin = -1;
    int mLayerToRemoveEnd = -1;
    bool mIsAppPausing = false;
    bool mIsTemplateChecked = false;
    float mBannerHeight = 0;
    engine::TaskHandle mBannerLayoutAnimation;
};

} // namespace quokka::uiframework
