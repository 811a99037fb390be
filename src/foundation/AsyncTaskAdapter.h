/*
 * Keeps a task's key, tag, limits and duplicate link as plain values the scheduler reads through
 * getters, leaving only DoTask to subclasses.
 */
#pragma once
#include <memory>
#include <string>

#include "foundation/AsyncTask.h"

namespace quokka::foundation {

// Base of concrete tasks: plain properties and empty hooks; subclasses write DoTask.
class AsyncTaskAdapter : public AsyncTask {
public:
    explicit AsyncTaskAdapter(std::string url) : mUrl(std::move(url)) {}

    std::string url() const override { return mUrl; }
    std::string taskTag() const override { return mTaskTag; }
    void SetTaskTag(std::string tag) { mTaskTag = std::move(tag); }
    int taskCountLimit() const override { return mTaskCountLimit; }
    void SetTaskCountLimit(int limit) { mTaskCountLimit = limit; }
    float taskIdleTime() const override { return mTaskIdleTime; }
    void SetTaskIdleTime(float seconds) { mTaskIdleTime = seconds; }
    std::string taskName() const override { return mTaskName; }
    void SetTaskName(std::string name) { mTaskName = std::move(name); }
    std::shared_ptr<AsyncTask> duplicatedTask() const override { return mDuplicatedTask; }
    void SetDuplicatedTask(std::shared_ptr<AsyncTask> task) override { mDuplicatedTask = std::move(task); }
    bool listenUpdate() const override { return mListenUpdate; }
    void SetListenUpdate(bool listen) override { mListenUpdate = listen; }

    void OnTaskUpdate(bool) override {}
    void OnCancel(bool) override {}
    void OnClear(bool) override {}
    std::string ToString() const override;

    // Hands the task to the scheduler; with unique, a task already running under the key wins.
    void StartTask(bool unique);

protected:
    // The scheduler copies this key when the task is added, so a later change does not move the
    // task; adding throws when it is empty.
    std::string mUrl;

private:
    std::string mTaskTag;
    // Compared with the tag's running count only when this task is added.
    int mTaskCountLimit = 0;
    // Read when the task is removed, so DoTask may still change it.
    float mTaskIdleTime = 0;
    std::string mTaskName;
    // Next link of the duplicate chain, owning the tasks behind it.
    std::shared_ptr<AsyncTask> mDuplicatedTask;
    bool mListenUpdate = false;
};

} // namespace quokka::foundation
