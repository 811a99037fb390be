/*
 * Connects coroutine awaiters to the runner that drives them. StepRunner makes a runner current
 * and resumes it; the task then runs until an awaiter records on that runner what it waits for and
 * where to continue. Awaiting a wait with no current runner throws.
 */
#include "engine/scene/Task.h"

#include "engine/base/Debug.h"
#include "engine/scene/EngineState.h"

namespace quokka::engine {
namespace detail {

TaskRunner* CurrentRunner() {
    return S().currentRunner;
}

namespace {
TaskRunner* Require() {
    TaskRunner* r = S().currentRunner;
    if (!r) throw std::logic_error("a frame task awaited outside StartTask");
    return r;
}
} // namespace

void SetResumePoint(std::coroutine_handle<> h) {
    // With nested tasks this moves the resume point to the child and, when the child ends, back to
    // its parent.
    if (TaskRunner* r = S().currentRunner) r->resume = h;
}

void WaitNextFrame(std::coroutine_handle<> h) {
    TaskRunner* r = Require();
    r->resume = h;
    r->wait = TaskRunner::Wait::Frame;
    r->frame = S().frame;
}

void WaitTime(std::coroutine_handle<> h, double seconds, bool realtime) {
    TaskRunner* r = Require();
    auto& s = S();
    r->resume = h;
    r->wait = realtime ? TaskRunner::Wait::Realtime : TaskRunner::Wait::Time;
    // An absolute time on the chosen clock: at 10 s, a wait of 0.5 gives 10.5.
    r->until = (realtime ? s.unscaledTime : s.time) + seconds;
    r->frame = s.frame;
}

void WaitPredicate(std::coroutine_handle<> h, std::function<bool()> pred) {
    TaskRunner* r = Require();
    r->resume = h;
    r->wait = TaskRunner::Wait::Until;
    r->pred = std::move(pred);
    r->frame = S().frame;
}

void StepRunner(TaskRunner* r) {
    auto& s = S();
    // Kept and put back afterwards, because a step may itself start another task, whose first step
    // runs inside this one.
    TaskRunner* prev = s.currentRunner;
    s.currentRunner = r;
    r->running = true;
    // Cleared before resuming, so that a wait registered during the step survives it.
    r->wait = TaskRunner::Wait::None;
    r->frame = s.frame;
    r->resume.resume();
    r->running = false;
    s.currentRunner = prev;
    if (r->root.done()) {
        r->done = true;
        // Only the root's error is looked at: a nested task's error is rethrown in its parent by
        // await_resume.
        if (auto e = r->root.promise().error) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                Engine::ReportException("frame task of " + (r->owner ? r->owner->name() : std::string("?")),
                                        ex.what());
            } catch (...) {
                Engine::ReportException("frame task", "unknown exception");
            }
        }
    }
}

} // namespace detail

bool TaskHandle::IsRunning() const {
    auto r = mRunner.lock();
    return r && !r->done && !r->stopped;
}

void TaskHandle::Stop() {
    // Only marks the runner; the coroutine is not destroyed here.
    if (auto r = mRunner.lock()) r->stopped = true;
}

} // namespace quokka::engine
