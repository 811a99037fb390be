#pragma once
// Internal to the engine: the state shared by the frame loop, scene objects,
// components and tasks.
#include <map>
#include <mutex>

#include "engine/scene/Engine.h"
#include "engine/scene/Task.h"

namespace quokka::engine::detail {

struct TaskRunner {
    enum class Wait { None, Frame, Time, Realtime, Until };
    Component* owner = nullptr;
    Task::Handle root;
    std::coroutine_handle<> resume;
    Wait wait = Wait::None;
    double until = 0;
    int64_t frame = 0;
    std::function<bool()> pred;
    bool stopped = false;
    bool done = false;
    bool running = false;
    ~TaskRunner() {
        if (root) root.destroy();
    }
};

struct InvokeEntry {
    Component* owner;
    std::string name;
    double due;
    float rate;
    bool repeating;
    int64_t addedFrame;
    std::function<void()> fn;
    bool cancelled = false;
};

struct EngineState {
    std::vector<std::unique_ptr<SceneObject>> objects;
    std::vector<Component*> updateList, fixedList, startQueue;
    // Something may be ready to start: a component queued, enabled, on an object made active,
    // or destroyed. Most frames nothing is, and the queue holds the hidden panels' components.
    bool startsDue = false;
    std::vector<std::shared_ptr<TaskRunner>> runners;
    std::vector<InvokeEntry> invokes;
    std::vector<std::pair<Ref<SceneObject>, double>> delayedDestroys;
    std::vector<SceneObject*> destroyQueue;
    std::vector<Component*> componentDestroyQueue;
    bool anyDead = false;

    std::mutex queueMutex;
    std::vector<std::function<void()>> mainQueue;

    std::map<std::string, SceneManager::Builder> scenes;
    std::string activeScene;
    std::string pendingScene;
    bool hasPendingScene = false;
    // A scene loaded at the end of the last frame, its objects not yet started.
    bool sceneAwaitsStart = false;

    int buildDepth = 0;
    std::vector<Ref<SceneObject>> built;

    bool inFrame = false;
    int deferDepth = 0;
    std::function<void(float)> fixedHook;
    std::vector<std::function<void()>> beforeCommit;
    // When the oldest write not yet committed may have been made (unscaled time), or -1.
    double pendingSince = -1;

    double time = 0, unscaledTime = 0, fixedAccumulator = 0;
    float dt = 0, unscaledDt = 0, timeScale = 1, fixedDt = 0.02f, maxDt = 1.0f / 3.0f;
    int64_t frame = 0;

    int exceptions = 0;
    std::string lastException;
    TaskRunner* currentRunner = nullptr;
};

// Inline: the frame loop and every hook's guard ask for it many times a frame.
inline EngineState& S() {
    static EngineState s;
    return s;
}

// Outside a frame, a Destroy asked for while engine code that runs hooks is on the
// stack waits for the outermost such call to end: the code below it still walks the
// objects and components that would go. A call that hands back what it made
// (Instantiate, AddComponent) leaves the destruction to the next frame, so the
// caller's pointer stays valid meanwhile.
struct DeferDestroys {
    explicit DeferDestroys(bool flush = true) : mFlush(flush) { ++S().deferDepth; }
    // Inline: every hook runs inside one, and nearly always nothing waits.
    ~DeferDestroys() {
        auto& s = S();
        if (--s.deferDepth == 0 && mFlush && !s.inFrame &&
            (!s.destroyQueue.empty() || !s.componentDestroyQueue.empty()))
            Engine::ProcessDestroys();
    }
    DeferDestroys(const DeferDestroys&) = delete;
    DeferDestroys& operator=(const DeferDestroys&) = delete;

private:
    bool mFlush;
};

// Runs a hook, turning an exception into a logged, counted report.
template <class F> void Guarded(const char* hook, const Component* c, F&& f) {
    DeferDestroys defer;
    try {
        f();
    } catch (const std::exception& e) {
        Engine::ReportException(std::string(hook) + " of " + (c ? c->name() : std::string("?")), e.what());
    } catch (...) {
        Engine::ReportException(std::string(hook) + " of " + (c ? c->name() : std::string("?")),
                                "unknown exception");
    }
}

void StepRunner(TaskRunner* r);

} // namespace quokka::engine::detail
