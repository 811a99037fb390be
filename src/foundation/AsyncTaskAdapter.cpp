/*
 * Hands a task, which must already be owned by a shared_ptr, to the scheduler and describes it.
 */
#include "foundation/AsyncTaskAdapter.h"

#include "foundation/AsyncTaskScheduler.h"

namespace quokka::foundation {

std::string AsyncTaskAdapter::ToString() const {
    return "AsyncTaskAdapter(url=" + mUrl + ")";
}

void AsyncTaskAdapter::StartTask(bool unique) {
    AsyncTaskScheduler::AddTask(shared_from_this(), unique);
}

} // namespace quokka::foundation
