#pragma once
#include <atomic>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace quokka::ads {

// A parameterless callback that knows when it is "the same" as another: a bound
// member (Bind) equals any binding of the same operation on the same object; any
// other callable equals only its own copies. This is what lets a set of pending
// actions keep one of two equal callbacks.
class Action {
public:
    Action() = default;
    Action(std::nullptr_t) {}
    template <class F>
    requires std::invocable<F&> &&
        (!std::same_as<std::decay_t<F>, Action>)&&(!std::same_as<std::decay_t<F>, std::nullptr_t>)
            Action(F&& f)
        : mFn(std::forward<F>(f)), mId(NextId()) {}

    template <class C> static Action Bind(C* target, void (C::*method)()) {
        Action a;
        a.mFn = [target, method] { (target->*method)(); };
        a.mTarget = target;
        a.mMethod.assign(typeid(C).name());
        a.mMethod.append(reinterpret_cast<const char*>(&method), sizeof(method));
        return a;
    }

    explicit operator bool() const { return static_cast<bool>(mFn); }
    void operator()() const { mFn(); }
    bool operator==(const Action& o) const {
        if (!mFn || !o.mFn) return !mFn && !o.mFn;
        if (mTarget || o.mTarget) return mTarget == o.mTarget && mMethod == o.mMethod;
        return mId == o.mId;
    }

private:
    static uint64_t NextId() {
        static std::atomic<uint64_t> next{0};
        return ++next;
    }

    std::function<void()> mFn;
    uint64_t mId = 0;
    const void* mTarget = nullptr;
    std::string mMethod;
};

// Actions in the order added, each equal one kept once.
class ActionSet {
public:
    // False when an equal action is already in the set.
    bool Add(Action action) {
        for (const Action& a : mItems)
            if (a == action) return false;
        mItems.push_back(std::move(action));
        return true;
    }
    void Clear() { mItems.clear(); }
    bool Empty() const { return mItems.empty(); }
    size_t Count() const { return mItems.size(); }
    // Empties the set, giving its actions in order.
    std::vector<Action> Take() { return std::exchange(mItems, {}); }

private:
    std::vector<Action> mItems;
};

} // namespace quokka::ads
