#pragma once
#include <functional>
#include <string>

#include "engine/scene/Task.h"
#include "foundation/AsyncTaskAdapter.h"

namespace quokka::foundation {

// A frame task run as a keyed task: requests for the same key while it runs share
// its one run, and each is told the end through its own action (true for duplicates).
class RoutineTask : public AsyncTaskAdapter {
public:
    using Action = std::function<void(bool isDuplicatedTask)>;
    RoutineTask(std::string url, engine::Task routine, Action action)
        : AsyncTaskAdapter(std::move(url)), mRoutine(std::move(routine)), mAction(std::move(action)) {}

    // Adds the task to the scheduler (not unique) when it has a routine.
    void StartRoutine();
    engine::Task DoTask() override;
    std::string ToString() const override { return "RoutineTask(url=" + mUrl + ")"; }

private:
    engine::Task mRoutine;
    Action mAction;
};

} // namespace quokka::foundation
