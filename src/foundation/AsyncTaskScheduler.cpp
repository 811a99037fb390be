/*
 * Runs keyed tasks and posted callbacks as frame tasks of one scheduler component. DoAddTask files
 * an item under its url and tag, then RunItem starts ItemTask, or the item stays pending when its
 * tag is full. When the task ends or is cancelled, RemoveItem takes the item out of every list,
 * tells the task and its duplicates, and recycles the item; IdleThenNext then starts the next
 * pending item of the tag. An item's serial links it to the frame task started for it, so a frame
 * task that outlives its item's removal does not touch the item again.
 */
#include "foundation/AsyncTaskScheduler.h"

#include <algorithm>
#include <stdexcept>

#include "engine/base/ProcessState.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "foundation/Log.h"

namespace quokka::foundation {

using engine::Task;

AsyncTaskScheduler* AsyncTaskScheduler::_instance = nullptr;
bool AsyncTaskScheduler::sApplicationIsQuitting = false;

// Leaves serial alone: it must keep rising across reuse, or an old frame task could take a
// recycled item for its own.
void AsyncTaskScheduler::TaskItem::Reset() {
    task.reset();
    url.clear();
    taskTag.clear();
    listenUpdate = false;
    state = TASK_STATE_PENDING;
    runner = {};
}

AsyncTaskScheduler* AsyncTaskScheduler::sInstance() {
    if (sApplicationIsQuitting) return nullptr;
    NotifyApplicationIsLaunching();
    return _instance;
}

// Looks for an existing object and component before making them, so repeated calls do not add a
// second scheduler.
void AsyncTaskScheduler::NotifyApplicationIsLaunching() {
    if (sApplicationIsQuitting || _instance) return;
    engine::SceneObject* go = engine::SceneObject::Find("AsyncTaskScheduler");
    if (!go) go = engine::SceneObject::Create("AsyncTaskScheduler");
    auto* scheduler = go->GetComponent<AsyncTaskScheduler>();
    if (!scheduler) scheduler = go->AddComponent<AsyncTaskScheduler>();
    // Inside a scene build Awake waits for the end of the build; be the instance now.
    if (!_instance) {
        _instance = scheduler;
        engine::DontDestroyOnLoad(go);
    }
}

void AsyncTaskScheduler::NotifyApplicationIsQuitting() {
    sApplicationIsQuitting = true;
    _instance = nullptr;
}

void AsyncTaskScheduler::ResetStatics() {
    sApplicationIsQuitting = false;
    _instance = nullptr;
}

void AsyncTaskScheduler::Awake() {
    _instance = this;
    engine::DontDestroyOnLoad(gameObject());
}

// Destroying a surplus scheduler while another is the instance changes nothing; otherwise it
// counts as quitting, and sInstance returns nullptr until ResetStatics.
void AsyncTaskScheduler::OnDestroy() {
    if (_instance == this || !_instance) NotifyApplicationIsQuitting();
}

// Both parameters are taken by value so that the coroutine's frame owns them while it is
// suspended.
Task AsyncTaskScheduler::RoutineWrapper(Task routine, std::function<void()> action) {
    co_await std::move(routine);
    if (action) action();
}

void AsyncTaskScheduler::StartRoutineStatic(Task routine, std::function<void()> action) {
    AsyncTaskScheduler* s = sInstance();
    if (!s || !routine.Valid()) return;
    s->StartTask(RoutineWrapper(std::move(routine), std::move(action)));
}

// A negative delay skips both waits, so the action runs in the coroutine's first step.
Task AsyncTaskScheduler::DelayedCall(std::function<void()> action, float delaySeconds) {
    if (delaySeconds == 0)
        co_await engine::NextFrame();
    else if (delaySeconds > 0)
        co_await engine::WaitSeconds(delaySeconds);
    action();
}

void AsyncTaskScheduler::Post(std::function<void()> action) {
    PostDelayed(std::move(action), 0);
}

void AsyncTaskScheduler::PostDelayed(std::function<void()> action, float delaySeconds) {
    if (!action) return;
    AsyncTaskScheduler* s = sInstance();
    if (!s) return;
    s->StartTask(DelayedCall(std::move(action), delaySeconds));
}

void AsyncTaskScheduler::AddTask(std::shared_ptr<AsyncTask> task, bool unique) {
    if (!task) return;
    if (AsyncTaskScheduler* s = sInstance()) s->DoAddTask(std::move(task), unique);
}

AsyncTaskScheduler::ItemPtr AsyncTaskScheduler::TakeItem() {
    if (mTaskPool.empty()) return std::make_shared<TaskItem>();
    ItemPtr item = std::move(mTaskPool.back());
    mTaskPool.pop_back();
    item->Reset();
    return item;
}

void AsyncTaskScheduler::DoAddTask(std::shared_ptr<AsyncTask> task, bool unique) {
    std::string url = task->url();
    if (url.empty())
        throw std::invalid_argument("url is empty in " + task->ToString() + " tag=" + task->taskTag() +
                                    " name=" + task->taskName());
    std::string tag = task->taskTag();

    // The key is found for a pending item too, so a duplicate can join a task that has not
    // started.
    if (auto it = mTaskDic.find(url); it != mTaskDic.end()) {
        if (unique) return;
        AsyncTask* existing = it->second->task.get();
        // The newest duplicate goes right behind the primary: with P -> A, adding B gives P -> B
        // -> A. B must not bring a chain of its own, as linking A would overwrite it.
        if (auto older = existing->duplicatedTask()) {
            if (task->duplicatedTask()) throw std::logic_error("This is not a new task.");
            task->SetDuplicatedTask(std::move(older));
        }
        existing->SetDuplicatedTask(std::move(task));
        return;
    }

    ItemPtr item = TakeItem();
    item->task = task;
    item->url = url;
    item->taskTag = tag;
    item->listenUpdate = task->listenUpdate();
    mTaskDic[url] = item;

    // A task with an empty tag is neither listed nor counted, so no limit applies to it.
    if (!tag.empty()) {
        mAllTaskWithTag[tag].push_back(item);
        int& running = mTaskRunningCountWithTag[tag];
        int limit = task->taskCountLimit();
        // With a limit of 2 and two running, a third item stays pending in the tag's list until
        // StartNextTaskOfTag reaches it.
        if (limit > 0 && running >= limit) return;
        // Counted before RunItem, because the task may end in its first step and RemoveItem then
        // takes the count down again.
        ++running;
    }
    RunItem(item);
}

void AsyncTaskScheduler::RunItem(const ItemPtr& item) {
    if (item->listenUpdate) mTasksListenUpdate.push_back(item);
    // Set before the start so that a removal during the first step sees a running item and frees
    // its slot.
    item->state = TASK_STATE_STARTED;
    uint64_t serial = item->serial;
    engine::TaskHandle h = StartTask(ItemTask(item, serial));
    // A task that ended within its first step has already been removed (and its item maybe reused).
    if (item->serial == serial) item->runner = h;
}

Task AsyncTaskScheduler::ItemTask(ItemPtr item, uint64_t serial) {
    // Keeps the task alive until this coroutine ends, even after a cancel has moved it out of the
    // item.
    std::shared_ptr<AsyncTask> task = item->task;
    try {
        co_await task->DoTask();
    } catch (const std::exception& e) {
        // A failing task must not hold its key and tag slot for ever.
        Log::E("AsyncTaskScheduler: task ", item->url, " failed: ", e.what());
    }
    if (item->serial != serial) co_return; // cancelled meanwhile: its removal has run
    item->state = TASK_STATE_DONE;
    Removed r = RemoveItem(item, false);
    if (r.slotFreed) co_await IdleThenNext(std::move(r.tag), r.idleTime);
}

// Finishes the lists and counts before any callback runs, so an OnClear that adds a task with the
// same url finds the key free. The item joins the pool only after the callbacks, so they cannot be
// handed it for reuse.
AsyncTaskScheduler::Removed AsyncTaskScheduler::RemoveItem(const ItemPtr& item, bool cancel) {
    Removed r;
    if (auto it = mTaskDic.find(item->url); it != mTaskDic.end() && it->second == item) mTaskDic.erase(it);
    std::erase(mTasksListenUpdate, item);
    if (!item->taskTag.empty()) {
        if (auto it = mAllTaskWithTag.find(item->taskTag); it != mAllTaskWithTag.end()) {
            std::erase(it->second, item);
            // A pending item never took a slot, so cancelling it lowers no count and starts no
            // successor.
            if (item->state != TASK_STATE_PENDING) {
                --mTaskRunningCountWithTag[item->taskTag];
                r.slotFreed = true;
                r.tag = item->taskTag;
            }
        }
    }
    ++item->serial;
    std::shared_ptr<AsyncTask> primary = std::move(item->task);
    if (primary) {
        // Only the primary's idle time counts; those of its duplicates are ignored.
        r.idleTime = primary->taskIdleTime();
        bool duplicate = false;
        for (std::shared_ptr<AsyncTask> t = primary; t; t = t->duplicatedTask()) {
            if (cancel) t->OnCancel(duplicate);
            t->OnClear(duplicate);
            duplicate = true;
        }
    }
    item->Reset();
    // Beyond the cap the item is simply released with its last reference.
    if (mTaskPool.size() < TASK_POOL_MAX_SIZE) mTaskPool.push_back(item);
    return r;
}

Task AsyncTaskScheduler::IdleThenNext(std::string tag, float idleTime) {
    if (idleTime == 0)
        co_await engine::NextFrame();
    else if (idleTime > 0)
        co_await engine::WaitSeconds(idleTime);
    StartNextTaskOfTag(tag);
}

// Items are appended on adding, so the first pending one has waited longest. At most one is
// started per call, and the loop must end there because RunItem can change the list.
void AsyncTaskScheduler::StartNextTaskOfTag(const std::string& tag) {
    auto it = mAllTaskWithTag.find(tag);
    if (it == mAllTaskWithTag.end()) return;
    for (const ItemPtr& item : it->second) {
        if (item->state != TASK_STATE_PENDING) continue;
        ++mTaskRunningCountWithTag[tag];
        ItemPtr keep = item; // RunItem may end the task and change the list
        RunItem(keep);
        return;
    }
}

bool AsyncTaskScheduler::CancelTask(const std::string& url) {
    AsyncTaskScheduler* s = sInstance();
    if (!s) return false;
    auto it = s->mTaskDic.find(url);
    if (it == s->mTaskDic.end()) return false;
    ItemPtr item = it->second;
    // Copied first, since RemoveItem resets the item and its runner with it.
    engine::TaskHandle runner = item->runner;
    Removed r = s->RemoveItem(item, true);
    runner.Stop();
    if (r.slotFreed) {
        // A negative idle time needs no wait, so the next task starts within this call; other
        // values need a frame task to wait in.
        if (r.idleTime < 0)
            s->StartNextTaskOfTag(r.tag);
        else
            s->StartTask(s->IdleThenNext(std::move(r.tag), r.idleTime));
    }
    return true;
}

int AsyncTaskScheduler::RunningCount(const std::string& tag) const {
    auto it = mTaskRunningCountWithTag.find(tag);
    return it == mTaskRunningCountWithTag.end() ? 0 : it->second;
}

void AsyncTaskScheduler::Update() {
    // Iterates over a copy because OnTaskUpdate may add or cancel tasks and so change the list.
    auto items = mTasksListenUpdate;
    for (const ItemPtr& item : items) {
        // An item removed by an earlier callback of this round has been reset to pending with no
        // task, and is skipped.
        if (item->state != TASK_STATE_STARTED || !item->task) continue;
        std::shared_ptr<AsyncTask> primary = item->task;
        bool duplicate = false;
        for (std::shared_ptr<AsyncTask> t = primary; t; t = t->duplicatedTask()) {
            t->OnTaskUpdate(duplicate);
            duplicate = true;
        }
    }
}

namespace {
const engine::ProcessState::Registration kProcessState{engine::ProcessState::Stage::Game,
                                                       &AsyncTaskScheduler::ResetStatics};
} // namespace

} // namespace quokka::foundation
