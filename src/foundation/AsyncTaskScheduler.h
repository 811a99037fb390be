#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "foundation/AsyncTask.h"

namespace quokka::foundation {

// Runs frame tasks for objects without a scene object of their own, posts callbacks
// to later frames, and runs keyed tasks: one task per key at a time (later ones ride
// along as duplicates and are told the outcome too), at most N running per tag, and
// an optional idle pause before the next task of a tag starts.
//
// CancelTask(url) runs the removal of the key's item at once, with OnCancel and then
// OnClear for the primary task and every duplicate; the item's frame task is stopped
// and, should it still be on the stack, ends without removing the item again. A
// freed tag slot is handed on after the cancelled task's idle time, as on a normal end.
class AsyncTaskScheduler : public engine::Component {
public:
    static constexpr int TASK_STATE_PENDING = 0;
    static constexpr int TASK_STATE_STARTED = 1;
    static constexpr int TASK_STATE_DONE = 2;
    static constexpr size_t TASK_POOL_MAX_SIZE = 256;

    struct TaskItem {
        std::shared_ptr<AsyncTask> task;
        std::string url;
        std::string taskTag;
        bool listenUpdate = false;
        int state = TASK_STATE_PENDING;
        // Bumped on every removal, so a frame task can tell its item was recycled.
        uint64_t serial = 0;
        engine::TaskHandle runner;
        void Reset();
    };

    // The scheduler, made on first use; nullptr once the application is quitting.
    static AsyncTaskScheduler* sInstance();
    static void NotifyApplicationIsLaunching();
    static void NotifyApplicationIsQuitting();
    static bool IsApplicationQuitting() { return sApplicationIsQuitting; }
    // Forgets the quitting flag and the instance (tests, restart).
    static void ResetStatics();

    // Runs the routine as a frame task on the scheduler, then the action (when given).
    static void StartRoutineStatic(engine::Task routine, std::function<void()> action = {});
    // Runs the action in the next frame.
    static void Post(std::function<void()> action);
    // Runs the action after the delay: 0 the next frame, negative at once.
    static void PostDelayed(std::function<void()> action, float delaySeconds);
    // Starts the task, or links it as a duplicate of the running task of its key
    // (dropped instead when unique); throws on an empty key or a linked duplicate.
    static void AddTask(std::shared_ptr<AsyncTask> task, bool unique);
    // Cancels the key's task and its duplicates; false when the key is unknown.
    static bool CancelTask(const std::string& url);

    // Inspection for tools and tests.
    bool HasTask(const std::string& url) const { return mTaskDic.count(url) > 0; }
    int RunningCount(const std::string& tag) const;
    size_t PoolSize() const { return mTaskPool.size(); }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    using ItemPtr = std::shared_ptr<TaskItem>;
    struct Removed {
        bool slotFreed = false;
        std::string tag;
        float idleTime = 0;
    };

    void DoAddTask(std::shared_ptr<AsyncTask> task, bool unique);
    ItemPtr TakeItem();
    void RunItem(const ItemPtr& item);
    engine::Task ItemTask(ItemPtr item, uint64_t serial);
    Removed RemoveItem(const ItemPtr& item, bool cancel);
    engine::Task IdleThenNext(std::string tag, float idleTime);
    void StartNextTaskOfTag(const std::string& tag);
    static engine::Task RoutineWrapper(engine::Task routine, std::function<void()> action);
    static engine::Task DelayedCall(std::function<void()> action, float delaySeconds);

    static AsyncTaskScheduler* _instance;
    static bool sApplicationIsQuitting;

    std::map<std::string, ItemPtr> mTaskDic;
    std::map<std::string, std::vector<ItemPtr>> mAllTaskWithTag;
    std::map<std::string, int> mTaskRunningCountWithTag;
    std::vector<ItemPtr> mTasksListenUpdate;
    std::vector<ItemPtr> mTaskPool;
};

} // namespace quokka::foundation
