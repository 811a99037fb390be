/*
 * Joins a component to the engine's shared state: enabling goes to the engine's hooks, frame tasks
 * into its runner list and delayed calls into one list for all components, told apart by owner.
 * The component itself holds only weak references to its tasks, enough to stop them. Stopping and
 * cancelling just set flags here, and the engine drops the flagged entries after its own passes.
 */
#include "engine/scene/Component.h"

#include "engine/base/Debug.h"
#include "engine/scene/EngineState.h"

namespace quokka::engine {

Component::~Component() = default;

Transform& Component::transform() const {
    return mObject->transform();
}

const std::string& Component::name() const {
    static const std::string kNone;
    return mObject ? mObject->name : kNone;
}

bool Component::isActiveAndEnabled() const {
    return mEnabled && !mDestroyed && mObject && mObject->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (mEnabled == enabled) return;
    mEnabled = enabled;
    if (enabled)
        Engine::EnableComponent(this);
    else
        Engine::DisableComponent(this);
}

TaskHandle Component::StartTask(Task task) {
    if (!mObject || !mObject->activeInHierarchy() || mDestroyed || mObject->IsDestroyed()) {
        Debug::LogWarning("frame task not started: " + name() + " is inactive");
        return {};
    }
    auto h = task.Release();
    if (!h) return {};
    // The first step runs game code at once, and a destroy it asks for must not free this
    // component under the call.
    detail::DeferDestroys defer;
    auto r = std::make_shared<detail::TaskRunner>();
    r->owner = this;
    r->root = h;
    r->resume = h;
    auto& s = detail::S();
    s.runners.push_back(r);
    // Finished tasks leave expired references behind; they are swept only once more than 16 have
    // gathered.
    if (mTasks.size() > 16) std::erase_if(mTasks, [](auto& w) { return w.expired(); });
    mTasks.push_back(r);
    detail::StepRunner(r.get());
    return TaskHandle(r);
}

void Component::StopTask(TaskHandle& handle) {
    handle.Stop();
}

void Component::StopAllTasks() {
    for (auto& w : mTasks)
        if (auto r = w.lock()) r->stopped = true;
    mTasks.clear();
}

void Component::Invoke(const std::string& name, float delay, std::function<void()> fn) {
    if (mDestroyed) return;
    auto& s = detail::S();
    // The frame is stored because RunDelayedCalls skips entries added in the current one: a delay
    // of 0 asked for in frame 10 runs in frame 11 at the earliest.
    s.invokes.push_back({this, name, s.time + std::max(0.0f, delay), 0, false, s.frame, std::move(fn)});
}

void Component::InvokeRepeating(const std::string& name, float delay, float rate, std::function<void()> fn) {
    if (mDestroyed) return;
    auto& s = detail::S();
    s.invokes.push_back({this, name, s.time + std::max(0.0f, delay), rate, true, s.frame, std::move(fn)});
}

void Component::CancelInvoke() {
    // Flagged, not erased: this may be called from a delayed call while RunDelayedCalls is walking
    // the list by index.
    for (auto& e : detail::S().invokes)
        if (e.owner == this) e.cancelled = true;
}

void Component::CancelInvoke(const std::string& name) {
    for (auto& e : detail::S().invokes)
        if (e.owner == this && e.name == name) e.cancelled = true;
}

bool Component::IsInvoking(const std::string& name) const {
    for (auto& e : detail::S().invokes)
        if (e.owner == this && !e.cancelled && e.name == name) return true;
    return false;
}

bool Component::IsInvoking() const {
    for (auto& e : detail::S().invokes)
        if (e.owner == this && !e.cancelled) return true;
    return false;
}

} // namespace quokka::engine
