#pragma once
#include <memory>
#include <string>

#include "engine/scene/Task.h"

namespace quokka::foundation {

// A keyed asynchronous task run by AsyncTaskScheduler. The key (url) allows one
// running task at a time; later tasks with the same key ride along as duplicates.
class AsyncTask : public std::enable_shared_from_this<AsyncTask> {
public:
    virtual ~AsyncTask() = default;

    virtual std::string url() const = 0;
    virtual std::string taskTag() const = 0;
    // Most running tasks of the tag; 0 or less: no limit.
    virtual int taskCountLimit() const = 0;
    // Seconds to wait after this task before the next of its tag: 0 one frame, negative none.
    virtual float taskIdleTime() const = 0;
    virtual std::string taskName() const = 0;
    virtual std::shared_ptr<AsyncTask> duplicatedTask() const = 0;
    virtual void SetDuplicatedTask(std::shared_ptr<AsyncTask> task) = 0;
    virtual bool listenUpdate() const = 0;
    virtual void SetListenUpdate(bool listen) = 0;
    // Every frame while running, when listenUpdate is set.
    virtual void OnTaskUpdate(bool isDuplicatedTask) = 0;
    virtual engine::Task DoTask() = 0;
    virtual void OnCancel(bool isDuplicatedTask) = 0;
    virtual void OnClear(bool isDuplicatedTask) = 0;
    // A description for error messages.
    virtual std::string ToString() const { return "AsyncTask"; }
};

} // namespace quokka::foundation
