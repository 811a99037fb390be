/*
 * Drives the scene: it owns the objects, wakes and destroys them, and takes every frame through
 * clocks, starts, fixed steps, updates, tasks, delayed calls and posted work, with destructions,
 * the preference commit and a scene change at its end. All of it works on the one state that S()
 * returns. Hooks may add to its lists while a pass runs, so passes go by index up to a length
 * taken beforehand, and leave holes or flags to be erased afterwards. Destruction has two steps:
 * objects are marked and queued, then ProcessDestroys tears them down and frees them.
 */
#include "engine/scene/Engine.h"

#include <algorithm>
#include <chrono>

#include "engine/base/Application.h"
#include "engine/base/Clock.h"
#include "engine/base/Debug.h"
#include "engine/base/ProcessState.h"
#include "engine/scene/EngineState.h"
#include "engine/scene/FrameService.h"
#include "engine/scene/Time.h"
#include "engine/store/PlayerPrefs.h"

namespace quokka::engine {

namespace detail {
// Set only while Instantiate copies a tree on this thread. It gathers the pairs of original and
// copy, and the references to be pointed at the copies.
thread_local CloneContext* tCloneContext = nullptr;
} // namespace detail

using detail::S;

namespace {
const auto kProcessStart = std::chrono::steady_clock::now();

} // namespace

// ---- time ----
float Time::DeltaTime() {
    return S().dt;
}
float Time::UnscaledDeltaTime() {
    return S().unscaledDt;
}
double Time::SinceStart() {
    return S().time;
}
double Time::UnscaledSinceStart() {
    return S().unscaledTime;
}
int64_t Time::FrameCount() {
    return S().frame;
}
float Time::TimeScale() {
    return S().timeScale;
}
void Time::SetTimeScale(float scale) {
    // With no negative scale the scaled time can stand still but not run backwards.
    S().timeScale = std::max(0.0f, scale);
}
float Time::FixedDeltaTime() {
    return S().fixedDt;
}
void Time::SetFixedDeltaTime(float seconds) {
    // The lower bound lets the loop in RunFixedSteps end: a step of zero would take nothing off
    // the accumulator.
    S().fixedDt = std::max(0.0001f, seconds);
}
float Time::MaximumDeltaTime() {
    return S().maxDt;
}
void Time::SetMaximumDeltaTime(float seconds) {
    S().maxDt = std::max(0.0001f, seconds);
}
double Time::RealtimeSinceStartup() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - kProcessStart).count();
}

// ---- objects ----
SceneObject* Engine::NewObject(std::string name) {
    auto& s = S();
    auto* o = new SceneObject(std::move(name));
    s.objects.emplace_back(o);
    // RefreshActive keeps objects inactive during a build, so LoadSceneNow needs this list to wake
    // them afterwards. It holds references, as the builder may destroy some of them again.
    if (s.buildDepth > 0) s.built.emplace_back(o);
    return o;
}

void Engine::AwakenComponent(Component* c) {
    if (c->mAwoken || c->mDestroyed) return;
    // Set before the hook, so that an Awake which switches its object off and on does not run a
    // second time.
    c->mAwoken = true;
    auto& s = S();
    s.updateList.push_back(c);
    s.fixedList.push_back(c);
    s.startQueue.push_back(c);
    s.startsDue = true;
    detail::Guarded("Awake", c, [c] { c->Awake(); });
}

void Engine::EnableComponent(Component* c) {
    // Set ahead of the early returns: a component that was waiting in the start queue may have
    // become ready, and RunStarts looks at the queue only when this is set.
    S().startsDue = true;
    if (!c->mAwoken || c->mEnabledCalled || !c->mEnabled || c->mDestroyed) return;
    if (!c->mObject->mActiveInHierarchy) return;
    // Pairs the hooks: OnDisable runs only after an OnEnable, and neither runs twice in a row. It
    // changes before the hook so that a nested call sees the new state.
    c->mEnabledCalled = true;
    detail::Guarded("OnEnable", c, [c] { c->OnEnable(); });
}

void Engine::DisableComponent(Component* c) {
    if (!c->mEnabledCalled) return;
    c->mEnabledCalled = false;
    detail::Guarded("OnDisable", c, [c] { c->OnDisable(); });
}

// Works out whether an object is active from its parent and its own flags, then runs the hooks and
// goes down to the children. An unchanged state ends the walk, since nothing changes for the
// children either.
void Engine::RefreshActive(SceneObject* o, bool parentActive) {
    if (o->mDead) return;
    bool active = parentActive && o->mActiveSelf && !o->mDestroyRequested;
    if (S().buildDepth > 0) active = false; // activation waits for the end of the build
    if (active == o->mActiveInHierarchy) return;
    // Hooks may destroy this very object; freeing it has to wait until the loops below are done
    // with its components.
    detail::DeferDestroys defer;
    o->mActiveInHierarchy = active;
    S().startsDue = true;
    if (active) {
        // Index loop: a hook may add components to this object.
        for (size_t i = 0; i < o->mComponents.size(); ++i) {
            Component* c = o->mComponents[i].get();
            // An Awake may have switched the object off. The nested call has then handled the
            // components and children, so this one must not go on to enable them.
            if (!o->mActiveInHierarchy) return;
            AwakenComponent(c);
            if (!o->mActiveInHierarchy) return;
            EnableComponent(c);
        }
    } else {
        for (size_t i = 0; i < o->mComponents.size(); ++i) {
            Component* c = o->mComponents[i].get();
            DisableComponent(c);
            // An OnDisable that activated the object again has already brought it all back.
            if (o->mActiveInHierarchy) return;
            c->StopAllTasks();
        }
    }
    // A copy, because hooks of the children may change the hierarchy. Each child is given the
    // object's state as it is by then, which a hook may have changed.
    auto children = o->mTransform.children();
    for (Transform* t : children)
        RefreshActive(t->gameObject(), o->mActiveInHierarchy);
}

void Engine::OnHierarchyChanged(SceneObject* o, bool) {
    for (FrameService* f : FrameService::All())
        f->HierarchyChanged();
    Transform* p = o->mTransform.parent();
    // An object without a parent counts as being under an active one, so only its own flags
    // decide.
    RefreshActive(o, p ? p->gameObject()->mActiveInHierarchy : true);
}

SceneObject* Engine::CloneTree(const SceneObject* src, SceneObject* parent) {
    // Taken first: the copy may be going under the original itself.
    auto children = src->mTransform.mChildren;
    SceneObject* o = NewObject(src->name);
    o->tag = src->tag;
    o->mActiveSelf = src->mActiveSelf;
    o->mTransform.mLocalPosition = src->mTransform.mLocalPosition;
    o->mTransform.mLocalRotation = src->mTransform.mLocalRotation;
    o->mTransform.mLocalScale = src->mTransform.mLocalScale;
    // Linked by hand, without activation: no hook may run until the whole tree is copied and its
    // references are settled, which Instantiate sees to.
    if (parent) {
        o->mTransform.mParent = &parent->mTransform;
        parent->mTransform.mChildren.push_back(&o->mTransform);
    }
    Transform::ScalesMayHaveChanged();
    auto* ctx = detail::tCloneContext;
    ctx->map.emplace_back(src, o);
    for (auto& c : src->mComponents) {
        if (c->mDestroyed) continue;
        if (!c->mCloner) {
            Debug::LogWarning("component of " + src->name + " cannot be copied; the copy goes without it");
            continue;
        }
        auto copy = c->mCloner(*c);
        // Handed on so that the copy can itself be copied later.
        copy->mCloner = c->mCloner;
        copy->mObject = o;
        ctx->map.emplace_back(c.get(), copy.get());
        o->mComponents.push_back(std::move(copy));
    }
    for (Transform* t : children)
        CloneTree(t->gameObject(), o);
    return o;
}

SceneObject* Engine::Instantiate(const SceneObject* original, SceneObject* parent) {
    if (!original) return nullptr;
    detail::DeferDestroys defer(false);
    detail::CloneContext ctx;
    // Kept and put back afterwards, so that an Instantiate made during another copy leaves the
    // outer context as it was.
    auto* prev = detail::tCloneContext;
    detail::tCloneContext = &ctx;
    SceneObject* copy = CloneTree(original, parent);
    detail::tCloneContext = prev;
    // References into the original tree now point at the copy.
    for (RefBase* r : ctx.refs) {
        // Only targets inside the copied tree are in the map. A reference from a parent to its own
        // child moves to the copied child, while one to an object elsewhere in the scene stays as
        // it is.
        Object* target = r->GetObject();
        if (!target) continue;
        for (auto& [from, to] : ctx.map)
            if (from == target) {
                r->Reset(to);
                break;
            }
    }
    copy->name = original->name + "(Clone)";
    // Last, as this runs Awake and OnEnable, which should find the final name and references that
    // already point into the copy.
    RefreshActive(copy, parent ? parent->mActiveInHierarchy : true);
    return copy;
}

RefBase::~RefBase() {
    // A reference that dies during the copying must leave the list, or Instantiate would write
    // through a dangling pointer. The search starts at the newest entry, where short-lived
    // references are.
    if (auto* ctx = detail::tCloneContext) {
        for (size_t i = ctx->refs.size(); i-- > 0;)
            if (ctx->refs[i] == this) {
                ctx->refs.erase(ctx->refs.begin() + static_cast<long>(i));
                break;
            }
    }
}

// Marks the whole subtree at once, so that the children count as going too, although only the top
// object is queued. A marked object ends the descent.
void Engine::MarkDestroy(SceneObject* o) {
    if (o->mDestroyRequested) return;
    o->mDestroyRequested = true;
    for (Transform* t : o->mTransform.children())
        MarkDestroy(t->gameObject());
}

void Engine::Destroy(SceneObject* object, float delay) {
    if (!object || object->mDead) return;
    auto& s = S();
    if (delay > 0) {
        // Held by reference, so an object destroyed earlier simply leaves an empty entry. The
        // delay counts scaled time and therefore stands still at a time scale of 0.
        s.delayedDestroys.emplace_back(Ref<SceneObject>(object), s.time + delay);
        return;
    }
    if (object->mDestroyRequested) return;
    MarkDestroy(object);
    // Its bodies leave the world now, not at the end of the frame: no more contacts.
    for (FrameService* f : FrameService::All())
        f->ObjectRemoved(object);
    s.destroyQueue.push_back(object);
    // Outside a frame, with nothing deferring, the object is freed before this returns, and the
    // caller's pointer is no longer valid.
    if (!s.inFrame && s.deferDepth == 0) ProcessDestroys();
}

void Engine::Destroy(Component* component) {
    if (!component || component->mDestroyed) return;
    // The component is not marked yet and stays in use until the queue is processed. A second
    // request may queue it twice; TearDownComponent ignores the repeat.
    S().componentDestroyQueue.push_back(component);
    if (!S().inFrame && S().deferDepth == 0) ProcessDestroys();
}

void Engine::DontDestroyOnLoad(SceneObject* object) {
    if (!object) return;
    // The mark goes on the root because a scene load looks at roots only: keeping a child keeps
    // its whole tree.
    object->mTransform.root()->gameObject()->mPersistent = true;
}

// Runs OnDisable before OnDestroy, and OnDestroy only for a component that has had its Awake.
// Repeated calls do nothing.
void Engine::TearDownComponent(Component* c) {
    if (c->mDestroyed) return;
    DisableComponent(c);
    c->StopAllTasks();
    c->CancelInvoke();
    if (c->mAwoken) detail::Guarded("OnDestroy", c, [c] { c->OnDestroy(); });
    c->mDestroyed = true;
    S().startsDue = true;
    // Whatever OnDestroy started would outlive the component.
    c->StopAllTasks();
    c->CancelInvoke();
}

void Engine::TearDown(SceneObject* o) {
    if (o->mDead) return;
    o->mDestroyRequested = true;
    // By index, as a hook may add components; those are then torn down as well.
    for (size_t i = 0; i < o->mComponents.size(); ++i)
        TearDownComponent(o->mComponents[i].get());
    auto children = o->mTransform.children();
    for (Transform* t : children)
        TearDown(t->gameObject());
    o->mActiveInHierarchy = false;
    // Set after the hooks and the children are done. The memory stays until ProcessDestroys sweeps
    // the object list, so pointers held during the teardown remain valid.
    o->mDead = true;
    S().anyDead = true;
}

void Engine::ProcessDestroys() {
    auto& s = S();
    // Destroys asked for by OnDestroy hooks join the loop below.
    detail::DeferDestroys defer;
    bool removedComponents = false;
    while (!s.destroyQueue.empty() || !s.componentDestroyQueue.empty()) {
        // Moved out first, so that hooks can queue more without disturbing this loop; the outer
        // loop then takes up what they added.
        auto objects = std::move(s.destroyQueue);
        s.destroyQueue.clear();
        for (SceneObject* o : objects) {
            TearDown(o);
            // Only the queued object is taken off its parent, which may live on. Its children die
            // along with it and stay attached.
            o->mTransform.Detach();
        }
        auto comps = std::move(s.componentDestroyQueue);
        s.componentDestroyQueue.clear();
        for (Component* c : comps) {
            TearDownComponent(c);
            removedComponents = true;
        }
    }
    if (!s.anyDead && !removedComponents) return;
    auto dead = [](Component* c) { return c == nullptr || c->mDestroyed; };
    // These lists hold plain pointers, so they are cleared before the components behind them are
    // freed further down.
    std::erase_if(s.updateList, dead);
    std::erase_if(s.fixedList, dead);
    std::erase_if(s.startQueue, dead);
    std::erase_if(s.invokes, [](const detail::InvokeEntry& e) { return e.cancelled; });
    // Frames of stopped tasks go before the components they may point at.
    std::erase_if(s.runners, [](auto& r) { return (r->stopped || r->done) && !r->running; });
    if (removedComponents) {
        for (auto& o : s.objects)
            std::erase_if(o->mComponents, [](auto& c) { return c->mDestroyed; });
    }
    if (s.anyDead) {
        s.anyDead = false;
        std::erase_if(s.objects, [](auto& o) { return o->mDead; });
    }
}

std::vector<SceneObject*> Engine::RootObjects() {
    std::vector<SceneObject*> out;
    for (auto& o : S().objects)
        if (!o->mDead && !o->mTransform.parent()) out.push_back(o.get());
    return out;
}

std::vector<SceneObject*> Engine::AllObjects() {
    std::vector<SceneObject*> out;
    for (auto& o : S().objects)
        if (!o->mDead) out.push_back(o.get());
    return out;
}

// ---- the frame ----
void Engine::RunStarts() {
    // Called before the fixed steps and again before the updates, so a component gets its Start
    // ahead of its first FixedUpdate or Update, even when it woke during a fixed step.
    auto& s = S();
    if (!s.startsDue) return;
    // Cleared before the loop: a Start that wakes or enables another component sets it again, and
    // the next call picks that one up.
    s.startsDue = false;
    // Compacted in place: components of inactive objects wait here for many frames.
    // Indexed, as a Start may add components (and so move the queue).
    size_t n = s.startQueue.size();
    bool taken = false;
    for (size_t i = 0; i < n; ++i) {
        Component* c = s.startQueue[i];
        // Still waiting for its object or itself to be enabled, so it keeps its place in the
        // queue.
        if (c && !c->mDestroyed && !c->mStarted && !c->isActiveAndEnabled()) continue;
        // Emptied before the hook and not erased, which would shift the entries still to come.
        s.startQueue[i] = nullptr;
        taken = true;
        if (!c || c->mDestroyed || c->mStarted) continue;
        c->mStarted = true;
        detail::Guarded("Start", c, [c] { c->Start(); });
    }
    if (taken) std::erase(s.startQueue, nullptr);
}

void Engine::Frame(float dtIn) {
    auto& s = S();
    if (s.inFrame) {
        Debug::LogError("Engine::Frame called inside a frame");
        return;
    }
    s.inFrame = true;
    AdvanceClocks(dtIn);
    // Left over from hooks run between frames (see DeferDestroys).
    if (!s.destroyQueue.empty() || !s.componentDestroyQueue.empty()) ProcessDestroys();

    RunStarts();
    s.sceneAwaitsStart = false;
    RunFixedSteps();
    RunStarts();
    RunUpdates();
    // Finished transfers wake the tasks awaiting them in the pass below.
    for (FrameService* f : FrameService::All())
        f->AfterUpdate();
    RunTasks();
    RunDelayedCalls();
    RunMainThreadQueue();
    EndFrame();
}

void Engine::AdvanceClocks(float dtIn) {
    auto& s = S();
    float dt = std::max(0.0f, dtIn);
    s.unscaledDt = dt;
    // The limit comes before the scale. With a limit of 1/3 and a scale of 2, a frame of 1 second
    // moves the scaled time by 2/3 and the unscaled time by the full second.
    s.dt = std::min(dt, s.maxDt) * s.timeScale;
    s.time += s.dt;
    s.unscaledTime += dt;
    // Tasks and delayed calls compare the frame they were added in with this count, so those from
    // before this frame can now run.
    ++s.frame;
}

void Engine::RunFixedSteps() {
    auto& s = S();
    s.fixedAccumulator += s.dt;
    // The rest carries over: steps of 0.02 and frames of 0.05 give two steps and leave 0.01, then
    // three steps from 0.06. The tolerance keeps rounding from putting off a step that is just
    // due.
    while (s.fixedAccumulator >= s.fixedDt - 1e-7) {
        s.fixedAccumulator -= s.fixedDt;
        // Components added during this step get their first FixedUpdate in a later one.
        size_t n = s.fixedList.size();
        bool holes = false;
        for (size_t i = 0; i < n; ++i) {
            Component* c = s.fixedList[i];
            if (!c) {
                holes = true;
                continue;
            }
            if (c->mDestroyed || !c->mStarted || !c->isActiveAndEnabled()) continue;
            detail::Guarded("FixedUpdate", c, [c] { c->FixedUpdate(); });
            // The base hook sets this flag, so after one call a component without its own
            // FixedUpdate leaves the list for good. Its slot is only emptied here, to keep the
            // indexes steady.
            if (c->mNoFixedUpdate) {
                s.fixedList[i] = nullptr;
                holes = true;
            }
        }
        if (holes) std::erase(s.fixedList, nullptr);
        // Services step after all the components, so they work with what this step's FixedUpdate
        // hooks have set; the single hook comes last.
        for (FrameService* f : FrameService::All())
            f->FixedStep(s.fixedDt);
        if (s.fixedHook) s.fixedHook(s.fixedDt);
    }
}

void Engine::RunUpdates() {
    auto& s = S();
    // Same scheme as the fixed steps: newcomers wait for the next frame, and components that use
    // the base Update drop out after one call.
    size_t n = s.updateList.size();
    bool holes = false;
    for (size_t i = 0; i < n; ++i) {
        Component* c = s.updateList[i];
        if (!c) {
            holes = true;
            continue;
        }
        if (c->mDestroyed || !c->mStarted || !c->isActiveAndEnabled()) continue;
        detail::Guarded("Update", c, [c] { c->Update(); });
        if (c->mNoUpdate) {
            s.updateList[i] = nullptr;
            holes = true;
        }
    }
    if (holes) std::erase(s.updateList, nullptr);
}

// Frame tasks; those started or suspended during this pass wait for a later frame.
void Engine::RunTasks() {
    auto& s = S();
    const size_t n = s.runners.size();
    for (size_t i = 0; i < n; ++i) {
        // Most runners are not due: the runner is held (against game code that sweeps the
        // list, a scene load) only from the moment game code runs.
        detail::TaskRunner* r = s.runners[i].get();
        // A runner already stepped or started in this frame is passed over, which keeps a task
        // from advancing twice.
        if (r->done || r->stopped || r->running || r->frame >= s.frame) continue;
        std::shared_ptr<detail::TaskRunner> hold;
        using W = detail::TaskRunner::Wait;
        bool due = true;
        switch (r->wait) {
        case W::Time:
            due = s.time >= r->until - 1e-9;
            break;
        case W::Realtime:
            due = s.unscaledTime >= r->until - 1e-9;
            break;
        case W::Until:
            // Held before the condition is asked, since that is game code and could drop the
            // runner from the list. An empty condition counts as met.
            hold = s.runners[i];
            due = false;
            detail::Guarded("task condition", r->owner, [&] { due = !r->pred || r->pred(); });
            break;
        // The other waits need only a new frame, which the test above has already made sure of.
        default:
            break;
        }
        // Asked again because the condition may have stopped its own task.
        if (due && !r->stopped) {
            if (!hold) hold = s.runners[i];
            detail::StepRunner(r);
        }
    }
    // Erased only after the pass, so the indexes held throughout. A runner that is still running
    // is kept, as its frame must not be freed beneath it.
    std::erase_if(s.runners, [](auto& r) { return (r->stopped || r->done) && !r->running; });
}

void Engine::RunDelayedCalls() {
    auto& s = S();
    const size_t n = s.invokes.size();
    for (size_t i = 0; i < n; ++i) {
        if (s.invokes[i].cancelled || s.invokes[i].addedFrame >= s.frame || s.time < s.invokes[i].due - 1e-9)
            continue;
        // Copied out, since the call may add entries and move the whole list while the function is
        // running.
        auto fn = s.invokes[i].fn;
        Component* owner = s.invokes[i].owner;
        // Flagged before the call, so IsInvoking no longer counts it and the function may ask for
        // itself again under the same name.
        if (!s.invokes[i].repeating) s.invokes[i].cancelled = true;
        detail::Guarded("Invoke", owner, fn);
        // Looked up anew for the same reason: an earlier reference could point into the old
        // storage.
        auto& e = s.invokes[i];
        // Counted from the previous due time, not from now, so lateness does not add up. With a
        // rate of 0.1 and frames of 0.25 the entry still runs once a frame and falls behind. A
        // rate of 0 moves on by the frame's own length.
        if (e.repeating && !e.cancelled) e.due += e.rate > 0 ? e.rate : s.dt;
    }
    std::erase_if(s.invokes, [](const detail::InvokeEntry& e) { return e.cancelled; });
}

// Work handed over from other threads.
void Engine::RunMainThreadQueue() {
    auto& s = S();
    std::vector<std::function<void()>> queued;
    {
        std::lock_guard lock(s.queueMutex);
        // Swapped out under the lock and run without it: an action may post another, which would
        // need the same lock. That one runs in the next frame.
        queued.swap(s.mainQueue);
    }
    for (auto& fn : queued)
        detail::Guarded("main-thread action", nullptr, fn);
}

// Delayed destructions, the frame's destructions, the preference commit and a scene load asked for.
void Engine::EndFrame() {
    auto& s = S();
    for (auto& [ref, due] : s.delayedDestroys)
        if (SceneObject* o = ref.get(); o && s.time >= due - 1e-9) Destroy(o);
    // Drops the entries whose object is gone or has just been queued above; the others wait on.
    std::erase_if(s.delayedDestroys, [&](auto& e) { return !e.first.get() || e.first->IsDestroyed(); });
    ProcessDestroys();
    // A commit costs more than a quiet frame: the writes of several frames go in one, the file
    // never more than kCommitAge behind the game. The next frame is taken to be as long as
    // this one, so the commit comes at the last frame end before the writes would be older.
    if (s.pendingSince < 0 && (!s.beforeCommit.empty() || PlayerPrefs::HasPendingWrites()))
        s.pendingSince = s.unscaledTime - s.unscaledDt;
    // Pending time counts from the start of the frame that first wrote. If the age were 1 and
    // frames took 0.3, writes from the first frame would be committed at 0.9, as the next end, at
    // 1.2, would be too late.
    if (s.pendingSince >= 0 && s.unscaledTime + s.unscaledDt - s.pendingSince > kCommitAge - 1e-6) Commit();
    s.inFrame = false;
    if (s.hasPendingScene) {
        // Cleared before loading: a builder that asks for another scene sets it again, and that
        // scene loads at the end of the next frame.
        s.hasPendingScene = false;
        LoadSceneNow(s.pendingScene);
        s.sceneAwaitsStart = true;
    }
}

void Engine::Advance(double seconds, float dt) {
    // Runs whole frames until the unscaled time has moved far enough: 1 second in steps of 0.25
    // takes four. Needs dt above zero and a call from outside a frame, or the time stands still
    // and the loop does not end.
    double end = S().unscaledTime + seconds - 1e-9;
    while (S().unscaledTime < end)
        Frame(dt);
}

bool Engine::InFrame() {
    return S().inFrame;
}

bool Engine::SceneAwaitsStart() {
    return S().sceneAwaitsStart;
}

void Engine::PostToMainThread(std::function<void()> fn) {
    auto& s = S();
    // The lock covers the posted queue alone; the rest of the state belongs to the main thread.
    std::lock_guard lock(s.queueMutex);
    s.mainQueue.push_back(std::move(fn));
}

void Engine::SetApplicationFocus(bool focused) {
    Application::SetFocused(focused);
    detail::DeferDestroys defer;
    // Walks a list of its own, so hooks may create objects, while the deferring above keeps
    // destroyed ones in memory until the loop is over.
    for (SceneObject* o : AllObjects()) {
        if (!o->mActiveInHierarchy) continue;
        for (size_t i = 0; i < o->mComponents.size(); ++i) {
            Component* c = o->mComponents[i].get();
            if (c->mAwoken && c->isActiveAndEnabled())
                detail::Guarded("OnApplicationFocus", c, [c, focused] { c->OnApplicationFocus(focused); });
        }
    }
    if (!focused) SecureClock::Persist();
}

void Engine::Commit() {
    auto& s = S();
    // Taken one batch at a time: a function may ask for another.
    while (!s.beforeCommit.empty()) {
        auto batch = std::move(s.beforeCommit);
        s.beforeCommit.clear();
        for (auto& fn : batch)
            detail::Guarded("before commit", nullptr, fn);
    }
    PlayerPrefs::CommitFrame();
    s.pendingSince = -1;
}

void Engine::BeforeCommit(std::function<void()> fn) {
    auto& s = S();
    // Within a frame the function waits for the next commit. Outside one it runs at once, and no
    // commit is made here.
    if (s.inFrame)
        s.beforeCommit.push_back(std::move(fn));
    else
        detail::Guarded("before commit", nullptr, fn);
}

void Engine::SetFixedStepHook(std::function<void(float)> hook) {
    S().fixedHook = std::move(hook);
}

void Engine::SendTrigger(SceneObject* target, Collider* other, TriggerPhase phase) {
    if (!target || target->mDestroyRequested || !target->mActiveInHierarchy) return;
    detail::DeferDestroys defer;
    for (size_t i = 0; i < target->mComponents.size(); ++i) {
        Component* c = target->mComponents[i].get();
        // Checked for each component in turn, so a hook that switches the object off also silences
        // the components after it.
        if (!c->mAwoken || !c->isActiveAndEnabled()) continue;
        detail::Guarded("OnTrigger", c, [&] {
            switch (phase) {
            case TriggerPhase::Enter:
                c->OnTriggerEnter(other);
                break;
            case TriggerPhase::Stay:
                c->OnTriggerStay(other);
                break;
            case TriggerPhase::Exit:
                c->OnTriggerExit(other);
                break;
            }
        });
    }
}

int Engine::ExceptionCount() {
    return S().exceptions;
}
const std::string& Engine::LastException() {
    return S().lastException;
}
void Engine::ReportException(const std::string& where, const std::string& what) {
    auto& s = S();
    ++s.exceptions;
    s.lastException = where + ": " + what;
    Debug::LogError("exception in " + s.lastException);
}

void Engine::Reset() {
    auto& s = S();
    // What the last frames wrote is stored as if each frame had committed it.
    if (!s.inFrame && s.pendingSince >= 0) Commit();
    s.pendingSince = -1;
    // Acts as a frame so that destroys from OnDestroy hooks join the queue, and a scene they ask
    // for is only noted, then dropped below.
    s.inFrame = true;
    // Every root goes, including those kept across scene loads.
    for (auto& o : s.objects)
        if (!o->mDead && !o->mTransform.parent()) {
            MarkDestroy(o.get());
            s.destroyQueue.push_back(o.get());
        }
    ProcessDestroys();
    s.inFrame = false;
    for (FrameService* f : FrameService::All())
        f->Reset();
    // Before the objects, as task frames may still point at components. The registered scenes are
    // left in place.
    s.runners.clear();
    s.objects.clear();
    s.updateList.clear();
    s.fixedList.clear();
    s.startQueue.clear();
    s.invokes.clear();
    s.delayedDestroys.clear();
    s.beforeCommit.clear();
    {
        std::lock_guard lock(s.queueMutex);
        s.mainQueue.clear();
    }
    s.activeScene.clear();
    s.hasPendingScene = false;
    s.sceneAwaitsStart = false;
    s.built.clear();
    s.buildDepth = 0;
    s.time = s.unscaledTime = s.fixedAccumulator = 0;
    s.dt = s.unscaledDt = 0;
    s.timeScale = 1;
    s.fixedDt = 0.02f;
    s.maxDt = 1.0f / 3.0f;
    s.frame = 0;
    s.exceptions = 0;
    s.lastException.clear();
}

// ---- scenes ----
void SceneManager::Register(const std::string& name, Builder builder) {
    S().scenes[name] = std::move(builder);
}
bool SceneManager::Has(const std::string& name) {
    return S().scenes.count(name) > 0;
}
const std::string& SceneManager::ActiveSceneName() {
    return S().activeScene;
}

void SceneManager::LoadScene(const std::string& name) {
    auto& s = S();
    if (s.inFrame) {
        // A later request in the same frame replaces this one; a single scene is loaded when the
        // frame ends.
        s.pendingScene = name;
        s.hasPendingScene = true;
    } else {
        Engine::LoadSceneNow(name);
    }
}

void Engine::LoadSceneNow(const std::string& name) {
    auto& s = S();
    auto it = s.scenes.find(name);
    if (it == s.scenes.end()) {
        // An unknown name leaves the current scene untouched, as nothing has been marked yet.
        Debug::LogError("scene is not registered: " + name);
        return;
    }
    bool wasInFrame = s.inFrame;
    // Keeps destroys asked for by hooks or the builder in the queue, instead of freeing objects in
    // the middle of the load.
    s.inFrame = true;
    for (auto& o : s.objects)
        if (!o->mDead && !o->mTransform.parent() && !o->mPersistent) {
            MarkDestroy(o.get());
            s.destroyQueue.push_back(o.get());
        }
    ProcessDestroys();
    s.activeScene = name;
    // Objects made by the builder wake only once the whole scene is set up,
    // as a scene file's would.
    ++s.buildDepth;
    // A copy, so that the builder stays alive even if it registers its own name anew while
    // running.
    auto builder = it->second;
    detail::Guarded("scene builder", nullptr, [&] { builder(); });
    --s.buildDepth;
    // Only the outermost build wakes its objects, in the order they were made. One already woken
    // through its parent is met again here without effect, since its state no longer changes.
    if (s.buildDepth == 0) {
        auto built = std::move(s.built);
        s.built.clear();
        for (auto& ref : built) {
            SceneObject* o = ref.get();
            if (!o || o->mDead) continue;
            Transform* p = o->mTransform.parent();
            RefreshActive(o, p ? p->gameObject()->mActiveInHierarchy : true);
        }
    }
    s.inFrame = wasInFrame;
    // Destroys asked for while the scene was built or woken were held back, and no frame end
    // follows to carry them out.
    if (!wasInFrame) ProcessDestroys();
}

namespace {
const ProcessState::Registration kProcessState{ProcessState::Stage::Scene, &Engine::Reset};
} // namespace

} // namespace quokka::engine
