#pragma once
#include <functional>
#include <utility>
#include <vector>

namespace quokka::engine {

// A list of listeners called in the order they were added. Listeners added or
// removed while it is invoked take effect at the next invocation.
template <class... Args> class Event {
public:
    using Listener = std::function<void(Args...)>;
    Event() = default;
    // Copies of a widget start without listeners: a copy binds its own.
    Event(const Event&) {}
    Event& operator=(const Event&) { return *this; }

    int AddListener(Listener l) {
        mListeners.push_back({++mNextId, std::move(l)});
        return mNextId;
    }
    void RemoveListener(int id) {
        std::erase_if(mListeners, [id](auto& e) { return e.first == id; });
    }
    void RemoveAllListeners() { mListeners.clear(); }
    int Count() const { return static_cast<int>(mListeners.size()); }
    void Invoke(Args... args) const {
        auto snapshot = mListeners;
        for (auto& [id, l] : snapshot)
            l(args...);
    }

private:
    std::vector<std::pair<int, Listener>> mListeners;
    int mNextId = 0;
};

} // namespace quokka::engine
