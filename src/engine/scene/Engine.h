#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/SceneObject.h"
#include "engine/scene/TriggerPhase.h"

namespace quokka::engine {

class Collider;
namespace detail {
struct DeferDestroys;
}

// The frame loop and the owner of every scene object.
class Engine {
public:
    // One frame: fixed steps with FixedUpdate and trigger contacts, Update, due frame
    // tasks and delayed calls, the main-thread queue, then the end of the frame
    // (destruction, preference commit, a requested scene load).
    static void Frame(float dt);
    // Runs frames of dt until the seconds have passed.
    static void Advance(double seconds, float dt = 1.0f / 60.0f);
    // Destroys every object and forgets all tasks, calls, queues and time (tests, restart).
    static void Reset();
    static bool InFrame();
    // A scene loaded at the end of the last frame whose objects start in the next one: not
    // yet fit to show, as its objects still look as they were made.
    static bool SceneAwaitsStart();

    // Runs the function on the main thread during the next frame; callable from any thread.
    static void PostToMainThread(std::function<void()> fn);

    // Deep copy of an object with its children and components, named with "(Clone)".
    static SceneObject* Instantiate(const SceneObject* original, SceneObject* parent = nullptr);
    // The same for the object of a component; returns the copy's matching component.
    template <class T> static T* Instantiate(const T* original, SceneObject* parent = nullptr) {
        SceneObject* copy = Instantiate(original->gameObject(), parent);
        auto& src = original->gameObject()->components();
        for (size_t i = 0; i < src.size(); ++i)
            if (src[i].get() == original) return static_cast<T*>(copy->components()[i].get());
        return nullptr;
    }
    // Takes the object out at the end of this frame, or after the delay in seconds.
    static void Destroy(SceneObject* object, float delay = 0);
    // Removes one component at the end of this frame.
    static void Destroy(Component* component);
    // Keeps the object's tree across scene loads.
    static void DontDestroyOnLoad(SceneObject* object);

    // Every live root object, in creation order.
    static std::vector<SceneObject*> RootObjects();
    // Every live object, in creation order.
    static std::vector<SceneObject*> AllObjects();

    // Tells every active component that the application gained or lost focus.
    static void SetApplicationFocus(bool focused);

    // Runs the function once just before the next preference commit, at the end of this
    // frame or of a later one; at once outside a frame (main thread only).
    static void BeforeCommit(std::function<void()> fn);
    // The oldest game time (unscaled seconds) a write may wait at a frame's end before the
    // frame loop commits it: the file always holds the state at the end of some frame.
    static constexpr double kCommitAge = 0.25;

    // Called once per fixed step after FixedUpdate (the physics world).
    static void SetFixedStepHook(std::function<void(float)> hook);
    // Delivers a trigger contact to the components of the trigger's object.
    static void SendTrigger(SceneObject* triggerObject, Collider* other, TriggerPhase phase);

    // Exceptions thrown by hooks and tasks: logged, counted, and the frame goes on.
    static int ExceptionCount();
    static const std::string& LastException();
    static void ReportException(const std::string& where, const std::string& what);

    static void OnHierarchyChanged(SceneObject* object, bool wasActive);

private:
    friend class SceneObject;
    friend class Component;
    friend class SceneManager;
    friend struct detail::DeferDestroys;
    static void LoadSceneNow(const std::string& name);
    static SceneObject* NewObject(std::string name);
    static void AwakenComponent(Component* c);
    static void EnableComponent(Component* c);
    static void DisableComponent(Component* c);
    static void RefreshActive(SceneObject* o, bool parentActive);
    static void MarkDestroy(SceneObject* o);
    static void TearDown(SceneObject* o);
    static void TearDownComponent(Component* c);
    static void ProcessDestroys();
    static void RunStarts();
    // The steps of a frame, in order.
    static void AdvanceClocks(float dt);
    static void RunFixedSteps();
    static void RunUpdates();
    static void RunTasks();
    static void RunDelayedCalls();
    static void RunMainThreadQueue();
    static void EndFrame();
    // The functions waiting for the commit, then the commit.
    static void Commit();
    static SceneObject* CloneTree(const SceneObject* src, SceneObject* parent);
};

// Scenes are C++ functions registered by name.
class SceneManager {
public:
    using Builder = std::function<void()>;
    static void Register(const std::string& name, Builder builder);
    static bool Has(const std::string& name);
    // Loads at the end of the current frame, or at once outside a frame: every object
    // not kept across loads is destroyed, then the scene is built.
    static void LoadScene(const std::string& name);
    static const std::string& ActiveSceneName();
};

inline SceneObject* Instantiate(const SceneObject* original, SceneObject* parent = nullptr) {
    return Engine::Instantiate(original, parent);
}
template <class T> T* Instantiate(const T* original, SceneObject* parent = nullptr) {
    return Engine::Instantiate(original, parent);
}
inline void Destroy(SceneObject* object, float delay = 0) {
    Engine::Destroy(object, delay);
}
inline void DontDestroyOnLoad(SceneObject* object) {
    Engine::DontDestroyOnLoad(object);
}

} // namespace quokka::engine
