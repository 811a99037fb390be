#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Object.h"
#include "engine/scene/Task.h"

namespace quokka::engine {

class SceneObject;
class Transform;
class Collider;

// A behaviour attached to a scene object. The engine calls the protected hooks;
// a component overrides only those it needs and never calls the base version.
// Per-frame hooks cost nothing for a component that does not override them.
// Fields that point at other scene objects or components are Ref<T>, so that an
// instantiated copy points into its own copied tree.
class Component : public Object {
public:
    Component() = default;
    Component(const Component& o) : Object(o), mEnabled(o.mEnabled) {}
    ~Component() override;

    SceneObject* gameObject() const { return mObject; }
    Transform& transform() const;
    const std::string& name() const;

    bool enabled() const { return mEnabled; }
    // Enabling an awake component on an active object runs OnEnable; disabling runs OnDisable.
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;
    template <class T, class... Args> T* AddComponent(Args&&... args) const;

    // Starts a frame task: its first step runs now. Refused (empty handle, a warning)
    // when the object is inactive. The task ends when the object is deactivated or destroyed.
    TaskHandle StartTask(Task task);
    void StopTask(TaskHandle& handle);
    void StopAllTasks();

    // Delayed calls by name, on the scaled time. Cancelled when the component is destroyed.
    void Invoke(const std::string& name, float delay, std::function<void()> fn);
    void InvokeRepeating(const std::string& name, float delay, float rate, std::function<void()> fn);
    template <class C> void Invoke(const std::string& name, float delay, void (C::*m)()) {
        Invoke(name, delay, [this, m] { (static_cast<C*>(this)->*m)(); });
    }
    template <class C>
    void InvokeRepeating(const std::string& name, float delay, float rate, void (C::*m)()) {
        InvokeRepeating(name, delay, rate, [this, m] { (static_cast<C*>(this)->*m)(); });
    }
    void CancelInvoke();
    void CancelInvoke(const std::string& name);
    bool IsInvoking(const std::string& name) const;
    bool IsInvoking() const;

protected:
    // When created (first seen active).
    virtual void Awake() {}
    // Each time it becomes enabled on an active object.
    virtual void OnEnable() {}
    // Once, before its first Update or FixedUpdate.
    virtual void Start() {}
    // Every frame while active and enabled.
    virtual void Update() { mNoUpdate = true; }
    // Every fixed step while active and enabled.
    virtual void FixedUpdate() { mNoFixedUpdate = true; }
    // A collider entered, or stays in, a trigger volume of this object.
    virtual void OnTriggerEnter(Collider*) {}
    virtual void OnTriggerStay(Collider*) {}
    virtual void OnTriggerExit(Collider*) {}
    virtual void OnApplicationFocus(bool) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class SceneObject;
    friend class Engine;
    friend class PhysicsWorld;

    SceneObject* mObject = nullptr;
    bool mEnabled = true;
    bool mAwoken = false;
    bool mStarted = false;
    bool mEnabledCalled = false;
    bool mNoUpdate = false;
    bool mNoFixedUpdate = false;
    bool mDestroyed = false;
    bool mQueuedStart = false;
    std::unique_ptr<Component> (*mCloner)(const Component&) = nullptr;
    // The class's number for component lookups (SceneObject), -1 until the first.
    mutable int mClassSlot = -1;
    std::vector<std::weak_ptr<detail::TaskRunner>> mTasks;
};

} // namespace quokka::engine
