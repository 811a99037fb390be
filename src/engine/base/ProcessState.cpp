/*
 * Keeps a list of reset functions for each stage and runs them in stage order. Registration fills
 * the lists and Reset walks them; both share one mutex-guarded registry. The mutex is released
 * while resets run, so they may register others.
 */
#include "engine/base/ProcessState.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "engine/base/Debug.h"

namespace quokka::engine {
namespace {
// Relies on Stores being the last enumerator.
constexpr size_t kStages = static_cast<size_t>(ProcessState::Stage::Stores) + 1;

struct Registry {
    std::mutex mutex;
    std::array<std::vector<ProcessState::ResetFunction>, kStages> stages;
    bool resetting = false;
};

// Made on first use: registrations run during static initialisation of any library.
Registry& R() {
    static Registry r;
    return r;
}
} // namespace

ProcessState::Registration::Registration(Stage stage, ResetFunction reset) {
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    // All stages are searched, so a function registered twice keeps its first stage.
    for (const auto& list : r.stages)
        if (std::find(list.begin(), list.end(), reset) != list.end()) return;
    r.stages[static_cast<size_t>(stage)].push_back(reset);
}

void ProcessState::Reset() {
    Registry& r = R();
    {
        std::lock_guard lock(r.mutex);
        if (r.resetting) {
            Debug::LogError("ProcessState::Reset called from a reset; ignored");
            return;
        }
        r.resetting = true;
    }
    for (size_t stage = 0; stage < kStages; ++stage) {
        // A copy: a reset may register state it touches for the first time.
        std::vector<ResetFunction> resets;
        {
            std::lock_guard lock(r.mutex);
            // Copied as each stage begins: a reset registered meanwhile for a later stage still
            // runs in this call, one for the current stage does not.
            resets = r.stages[stage];
        }
        for (ResetFunction reset : resets)
            reset();
    }
    std::lock_guard lock(r.mutex);
    r.resetting = false;
}

size_t ProcessState::Registered(Stage stage) {
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    return r.stages[static_cast<size_t>(stage)].size();
}

} // namespace quokka::engine
