/*
 * Keeps a chain of argument-less callbacks per event name and calls them in the order they were
 * added, at once or through AsyncTaskScheduler. Every method works on the one map behind
 * sEventDict. Adding with a scene object also gives EventRemover a closure that removes the
 * callback again.
 */
#include "foundation/EventDispatcher.h"

#include "engine/base/ProcessState.h"

namespace quokka::foundation {

std::map<std::string, EventDispatcher<>::Chain>& EventDispatcher<>::sEventDict() {
    static const engine::ProcessState::Registration kProcessState{engine::ProcessState::Stage::Game, &Reset};
    // Never deleted, so the map stays usable while other statics are destroyed at exit.
    static auto* dict = new std::map<std::string, Chain>();
    return *dict;
}

void EventDispatcher<>::Add(const std::string& eventName, engine::SceneObject* go, Func func) {
    sEventDict()[eventName].push_back(func);
    if (go) EventRemover::Add(go, eventName, [eventName, func] { Remove(eventName, func); });
}

void EventDispatcher<>::Remove(const std::string& eventName, const Func& func) {
    auto& dict = sEventDict();
    auto it = dict.find(eventName);
    if (it == dict.end()) return;
    auto& chain = it->second;
    // Searches from the back: in A, B, A, removing A drops the last one.
    auto pos = std::find(chain.rbegin(), chain.rend(), func);
    if (pos != chain.rend()) chain.erase(std::next(pos).base());
}

void EventDispatcher<>::Trigger(const std::string& eventName) {
    auto& dict = sEventDict();
    auto it = dict.find(eventName);
    if (it == dict.end() || it->second.empty()) return;
    // Callbacks may add or remove listeners; the copy keeps this round unaffected.
    Chain chain = it->second;
    for (const Func& f : chain)
        f();
}

void EventDispatcher<>::TriggerDelayed(const std::string& eventName, float delay) {
    auto& dict = sEventDict();
    auto it = dict.find(eventName);
    if (it == dict.end() || it->second.empty()) return;
    AsyncTaskScheduler::PostDelayed(
        [chain = it->second] {
            for (const Func& f : chain)
                f();
        },
        delay);
}

void EventDispatcher<>::Clear() {
    Trigger(kEventDispatcherClear);
    sEventDict().clear();
}

bool EventDispatcher<>::Has(const std::string& eventName) {
    return sEventDict().count(eventName) > 0;
}

size_t EventDispatcher<>::ListenerCount(const std::string& eventName) {
    auto it = sEventDict().find(eventName);
    return it == sEventDict().end() ? 0 : it->second.size();
}

} // namespace quokka::foundation
