#pragma once
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/ProcessState.h"
#include "engine/scene/SceneObject.h"
#include "foundation/AsyncTaskScheduler.h"
#include "foundation/EventRemover.h"

namespace quokka::foundation {

// A callback that can be registered and removed again: copies compare equal,
// two callbacks made separately never do.
template <class... Args> class EventFunc {
public:
    EventFunc() = default;
    template <class F, class = std::enable_if_t<std::is_invocable_v<F&, Args...> &&
                                                !std::is_same_v<std::decay_t<F>, EventFunc>>>
    EventFunc(F&& f) : mFn(std::make_shared<std::function<void(Args...)>>(std::forward<F>(f))) {}
    void operator()(Args... args) const {
        if (mFn && *mFn) (*mFn)(args...);
    }
    explicit operator bool() const { return mFn && *mFn; }
    bool operator==(const EventFunc& o) const { return mFn == o.mFn; }

private:
    std::shared_ptr<std::function<void(Args...)>> mFn;
};

// A registry of named events. EventDispatcher<> carries no argument and owns the
// clear hook; EventDispatcher<T> and EventDispatcher<T1, T2> are separate registries
// per argument type. Callbacks run in registration order; one bound to a scene
// object is removed when that object is destroyed. Main thread only.
template <class... Args> class EventDispatcher {
public:
    using Func = EventFunc<Args...>;
    using Chain = std::vector<Func>;

    static void Add(const std::string& eventName, engine::SceneObject* go, Func func) {
        sEventDict()[eventName].push_back(func);
        if (go) EventRemover::Add(go, eventName, [eventName, func] { Remove(eventName, func); });
    }
    // Ends the latest registration of the callback under the name.
    static void Remove(const std::string& eventName, const Func& func) {
        auto& dict = sEventDict();
        auto it = dict.find(eventName);
        if (it == dict.end()) return;
        auto& chain = it->second;
        auto pos = std::find(chain.rbegin(), chain.rend(), func);
        if (pos != chain.rend()) chain.erase(std::next(pos).base());
    }
    static void Trigger(const std::string& eventName, Args... args) {
        auto& dict = sEventDict();
        auto it = dict.find(eventName);
        if (it == dict.end() || it->second.empty()) return;
        Chain chain = it->second; // listeners may add or remove while it runs
        for (const Func& f : chain)
            f(args...);
    }
    // Raises the chain as it stands now, with these arguments, after the delay.
    static void TriggerDelayed(const std::string& eventName, Args... args, float delay) {
        auto& dict = sEventDict();
        auto it = dict.find(eventName);
        if (it == dict.end() || it->second.empty()) return;
        AsyncTaskScheduler::PostDelayed(
            [chain = it->second, ... a = args] {
                for (const Func& f : chain)
                    f(a...);
            },
            delay);
    }
    static bool Has(const std::string& eventName) { return sEventDict().count(eventName) > 0; }
    static size_t ListenerCount(const std::string& eventName) {
        auto it = sEventDict().find(eventName);
        return it == sEventDict().end() ? 0 : it->second.size();
    }
    // Forgets every registration of this registry.
    static void Reset() { sEventDict().clear(); }

    // Never freed: removers in objects torn down at exit may still call Remove.
    static std::map<std::string, Chain>& sEventDict() {
        // One registration per registry, made on its first use.
        static const engine::ProcessState::Registration kProcessState{engine::ProcessState::Stage::Game,
                                                                      &Reset};
        static auto* dict = new std::map<std::string, Chain>();
        return *dict;
    }
};

inline constexpr const char* kEventDispatcherClear = "event_dispatcher_clear";

// The plain registry: callbacks without arguments, plus the clear hook.
template <> class EventDispatcher<> {
public:
    using Func = EventFunc<>;
    using Chain = std::vector<Func>;

    static void Add(const std::string& eventName, engine::SceneObject* go, Func func);
    static void Remove(const std::string& eventName, const Func& func);
    static void AddOnClear(engine::SceneObject* go, Func func) {
        Add(kEventDispatcherClear, go, std::move(func));
    }
    static void RemoveOnClear(const Func& func) { Remove(kEventDispatcherClear, func); }
    static void Trigger(const std::string& eventName);
    static void TriggerDelayed(const std::string& eventName, float delay);
    // Raises the clear hook, then forgets every plain registration; typed registries stay.
    static void Clear();
    static bool Has(const std::string& eventName);
    static size_t ListenerCount(const std::string& eventName);
    static void Reset() { sEventDict().clear(); }
    static std::map<std::string, Chain>& sEventDict();
};

} // namespace quokka::foundation
