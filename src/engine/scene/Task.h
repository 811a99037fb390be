#pragma once
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace quokka::engine {

class Component;

namespace detail {
struct TaskRunner;
// The runner whose task is executing right now (awaiters register their wait on it).
TaskRunner* CurrentRunner();
void WaitNextFrame(std::coroutine_handle<> h);
void WaitTime(std::coroutine_handle<> h, double seconds, bool realtime);
void WaitPredicate(std::coroutine_handle<> h, std::function<bool()> pred);
void SetResumePoint(std::coroutine_handle<> h);
} // namespace detail

// A frame task: a coroutine started on a component with StartTask. Its first step
// runs at once; each co_await of a wait resumes it in a later frame.
class Task {
public:
    struct promise_type {
        std::coroutine_handle<> continuation;
        std::exception_ptr error;
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                if (auto c = h.promise().continuation) {
                    detail::SetResumePoint(c);
                    return c;
                }
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : mHandle(h) {}
    Task(Task&& o) noexcept : mHandle(std::exchange(o.mHandle, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            if (mHandle) mHandle.destroy();
            mHandle = std::exchange(o.mHandle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    ~Task() {
        if (mHandle) mHandle.destroy();
    }
    Handle Release() { return std::exchange(mHandle, {}); }
    bool Valid() const { return static_cast<bool>(mHandle); }

    // Awaiting a nested task runs it at once and resumes the caller when it ends.
    auto operator co_await() && {
        struct Awaiter {
            Handle child;
            bool await_ready() { return !child || child.done(); }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) {
                child.promise().continuation = parent;
                detail::SetResumePoint(child);
                return child;
            }
            void await_resume() {
                if (child && child.promise().error) std::rethrow_exception(child.promise().error);
            }
        };
        return Awaiter{mHandle};
    }

private:
    Handle mHandle;
};

// Resumes in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const { detail::WaitNextFrame(h); }
    void await_resume() const noexcept {}
};

// Resumes in the first later frame at which the scaled time has advanced by the seconds.
struct WaitSeconds {
    double seconds;
    explicit WaitSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const { detail::WaitTime(h, seconds, false); }
    void await_resume() const noexcept {}
};

// Like WaitSeconds on the unscaled time.
struct WaitSecondsRealtime {
    double seconds;
    explicit WaitSecondsRealtime(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const { detail::WaitTime(h, seconds, true); }
    void await_resume() const noexcept {}
};

// Resumes in the first later frame at which the predicate holds.
struct WaitUntil {
    std::function<bool()> pred;
    explicit WaitUntil(std::function<bool()> p) : pred(std::move(p)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { detail::WaitPredicate(h, std::move(pred)); }
    void await_resume() const noexcept {}
};

// Names a started task so it can be stopped.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::weak_ptr<detail::TaskRunner> r) : mRunner(std::move(r)) {}
    // True while the task has neither finished nor been stopped.
    bool IsRunning() const;
    // Stops the task; it never resumes again.
    void Stop();

private:
    std::weak_ptr<detail::TaskRunner> mRunner;
};

} // namespace quokka::engine
