#pragma once
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

namespace quokka::engine {

// A named, tagged object of the scene with a transform and components.
class SceneObject final : public Object {
public:
    // Makes an active object in the current scene, optionally under a parent (local pose kept).
    static SceneObject* Create(std::string name = "GameObject", SceneObject* parent = nullptr);
    // The first active object with the name, or nullptr.
    static SceneObject* Find(std::string_view name);
    static std::vector<SceneObject*> FindGameObjectsWithTag(std::string_view tag);

    std::string name;
    std::string tag = "Untagged";

    Transform& transform() { return mTransform; }
    const Transform& transform() const { return mTransform; }
    bool CompareTag(std::string_view t) const { return tag == t; }

    bool activeSelf() const { return mActiveSelf; }
    bool activeInHierarchy() const { return mActiveInHierarchy; }
    // Activating runs Awake/OnEnable of components seen active for the first time;
    // deactivating runs OnDisable and stops their frame tasks.
    void SetActive(bool active);
    // True once Destroy has been called for it or an ancestor.
    bool IsDestroyed() const { return mDestroyRequested; }

    // Adds a component; on an active object its Awake and OnEnable run at once.
    template <class T, class... Args> T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        if constexpr (std::is_copy_constructible_v<T>) {
            c->mCloner = [](const Component& src) -> std::unique_ptr<Component> {
                return std::make_unique<T>(static_cast<const T&>(src));
            };
        }
        Attach(std::move(c));
        return raw;
    }
    template <class T> T* GetComponent() const {
        return FindComponent<T>([](const T*) { return true; });
    }
    // The first of this object's T for which pred holds, without gathering them all.
    template <class T, class Pred> T* FindComponent(Pred pred) const {
        for (auto& c : mComponents)
            if (auto* t = As<T>(c.get()); t && !c->mDestroyed && pred(t)) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : mComponents)
            if (auto* t = As<T>(c.get()); t && !c->mDestroyed) out.push_back(t);
        return out;
    }
    // This object's, then its descendants' depth first; inactive ones only when asked.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !mActiveInHierarchy) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* c : mTransform.children())
            if (auto* t = c->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    // This object's, then its ancestors'.
    template <class T> T* GetComponentInParent() const {
        for (const Transform* t = &mTransform; t; t = t->parent())
            if (auto* c = t->gameObject()->template GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return mComponents; }

    ~SceneObject() override;

private:
    friend class Engine;
    friend class Transform;
    explicit SceneObject(std::string n);

    // dynamic_cast walks the class tree and compares class names, and component lookups run
    // thousands of times a frame. Whether, and where, a component class holds a T does not
    // change: each pair of component class and T is cast once and the answer kept.
    static constexpr int32_t kCastUnknown = INT32_MIN, kCastNone = INT32_MIN + 1;
    template <class T> static inline std::vector<int32_t> sCasts;
    // A small number for the component's class, handed out on first use.
    static int ClassSlot(const Component& c);
    template <class T> static T* As(Component* c) {
        if constexpr (std::is_same_v<T, Component>) {
            return c;
        } else {
            int slot = c->mClassSlot >= 0 ? c->mClassSlot : ClassSlot(*c);
            auto& casts = sCasts<T>;
            if (static_cast<size_t>(slot) >= casts.size())
                casts.resize(static_cast<size_t>(slot) + 1, kCastUnknown);
            int32_t& offset = casts[static_cast<size_t>(slot)];
            if (offset == kCastNone) return nullptr;
            if (offset != kCastUnknown) return reinterpret_cast<T*>(reinterpret_cast<char*>(c) - offset);
            T* t = dynamic_cast<T*>(c);
            offset =
                t ? static_cast<int32_t>(reinterpret_cast<char*>(c) - reinterpret_cast<char*>(t)) : kCastNone;
            return t;
        }
    }
    void Attach(std::unique_ptr<Component> c);
    template <class T> void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !mActiveInHierarchy) return;
        for (T* t : GetComponents<T>())
            out.push_back(t);
        for (Transform* c : mTransform.children())
            c->gameObject()->CollectInChildren<T>(out, includeInactive);
    }

    Transform mTransform{this};
    std::vector<std::unique_ptr<Component>> mComponents;
    bool mActiveSelf = true;
    bool mActiveInHierarchy = false;
    bool mDestroyRequested = false;
    bool mPersistent = false;
    bool mDead = false;
};

template <class T> T* Component::GetComponent() const {
    return mObject->GetComponent<T>();
}
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return mObject->GetComponentInChildren<T>(includeInactive);
}
template <class T> std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return mObject->GetComponentsInChildren<T>(includeInactive);
}
template <class T> T* Component::GetComponentInParent() const {
    return mObject->GetComponentInParent<T>();
}
template <class T, class... Args> T* Component::AddComponent(Args&&... args) const {
    return mObject->AddComponent<T>(std::forward<Args>(args)...);
}

} // namespace quokka::engine
