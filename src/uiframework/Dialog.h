#pragma once
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "engine/base/Math.h"
#include "engine/scene/SceneObject.h"
#include "uiframework/LayerMain.h"
#include "uiframework/LayerManager.h"

namespace quokka::uiframework {

// A translucent layer made from a template that closes itself: a click goes to its
// listener, or dismisses it.
class Dialog : public LayerMain {
public:
    enum class MaskType { Top = 0, Bottom = 1, Left = 2, Right = 3 };
    using Listener = std::function<void(Dialog*, engine::SceneObject*)>;
    static constexpr const char* DEFAULT_MASK_COLOR = "#99000000";

    bool m_BanEscape = true;
    Listener listener;

    bool IsOpaque() override { return false; }
    bool IsDialog() override { return true; }
    void OnBackPressed() override {}
    void OnClick(engine::SceneObject* go) override;
    // Pops the dialog when it may take clicks.
    virtual void Dismiss() { Dismiss(true); }
    virtual void Dismiss(bool animate);

    // Adds the template as a layer and gives its T the manager and the listener.
    template <class T> static T* Show(LayerMain* layerTemplate, Listener onClick, bool animate = true) {
        if (!layerTemplate) throw std::invalid_argument("prefab is null.");
        if (!layerTemplate->gameObject()->GetComponent<T>())
            throw std::invalid_argument("No Component " + TypeName<T>() + " found in " +
                                        layerTemplate->name());
        LayerManager* manager = LayerManager::Instance();
        LayerMain* layer = manager->AddLayer(layerTemplate, animate);
        if (!layer) return nullptr;
        T* dialog = layer->gameObject()->GetComponent<T>();
        dialog->layerManager = manager;
        dialog->listener = std::move(onClick);
        return dialog;
    }
    // The same with a template registered under a path (RegisterTemplate).
    template <class T>
    static T* Show(const std::string& templatePath, Listener onClick, bool animate = true) {
        auto it = Templates().find(templatePath);
        return Show<T>(it == Templates().end() ? nullptr : it->second.get(), std::move(onClick), animate);
    }
    static void RegisterTemplate(const std::string& path, LayerMain* layerTemplate) {
        Templates()[path] = layerTemplate;
    }

    // Darkens the "mask" child (or the dialog) outside refRt widened by margin, on one side.
    void AddMask(engine::Transform* refRt, engine::Vec2 margin, MaskType maskType,
                 const std::string& color = "");
    void AddMaskAround(engine::Transform* refRt, engine::Vec2 margin, const std::string& color = "");
    // "#AARRGGBB" or "#RRGGBB"; white when unreadable.
    static engine::Color ParseColor(const std::string& text);

protected:
    void OnCreate() override;

private:
    static std::map<std::string, engine::Ref<LayerMain>>& Templates();
    static std::string Demangle(const char* mangled);
    template <class T> static std::string TypeName() { return Demangle(typeid(T).name()); }
};

} // namespace quokka::uiframework
