/*
 * Runs one routine to its end, then reports to its own action with false and to the duplicates
 * chained behind it with true.
 */
#include "foundation/RoutineTask.h"

#include <memory>

namespace quokka::foundation {

void RoutineTask::StartRoutine() {
    if (mRoutine.Valid()) StartTask(false);
}

engine::Task RoutineTask::DoTask() {
    // Keeps this task alive while its routine runs.
    std::shared_ptr<AsyncTask> self = shared_from_this();
    co_await std::move(mRoutine);
    if (mAction) mAction(false);
    for (std::shared_ptr<AsyncTask> t = duplicatedTask(); t; t = t->duplicatedTask()) {
        auto* routineTask = dynamic_cast<RoutineTask*>(t.get());
        // The walk ends at the first link of another type, so later ones aren't told.
        if (!routineTask) break;
        if (routineTask->mAction) routineTask->mAction(true);
    }
}

} // namespace quokka::foundation
