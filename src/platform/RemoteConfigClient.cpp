/*
 * Simulates a remote configuration service in memory, with its outcomes set by the caller.
 * Dependency checks and fetches are queued as jobs that one worker thread runs in order, calling
 * each continuation on that thread. Values move in stages: a successful fetch copies the server
 * values aside, Activate makes that copy current, and GetValue reads the current values before the
 * defaults. The client's mutex guards this state, while a separate one guards the shared instance.
 */
#include "platform/RemoteConfigClient.h"

#include <memory>

#include "engine/base/Clock.h"
#include "engine/base/ProcessState.h"

namespace quokka::platform {
namespace {
std::mutex gInstanceMutex;
std::unique_ptr<RemoteConfigClient>& Slot() {
    static std::unique_ptr<RemoteConfigClient> instance;
    return instance;
}
} // namespace

RemoteConfigClient& RemoteConfigClient::Instance() {
    std::lock_guard lock(gInstanceMutex);
    auto& slot = Slot();
    if (!slot) slot.reset(new RemoteConfigClient());
    return *slot;
}

void RemoteConfigClient::Reset() {
    // Stopped first: a continuation may still be asking for the instance.
    Instance().Stop();
    std::lock_guard lock(gInstanceMutex);
    // Destroying the old client calls Stop again while the instance mutex is held. References
    // taken from Instance before this point are dangling afterwards.
    Slot().reset(new RemoteConfigClient());
}

RemoteConfigClient::~RemoteConfigClient() {
    Stop();
}

void RemoteConfigClient::Stop() {
    {
        std::lock_guard lock(mMutex);
        // Nothing here clears this flag, so a stopped client stays stopped and only Reset gives a
        // working one. Jobs still queued are dropped without calling their continuations.
        mStopping = true;
    }
    mWake.notify_all();
    mIdle.notify_all();
    // A continuation may reach this on the worker itself, and a thread that joins itself gets an
    // exception.
    if (mThread.joinable() && mThread.get_id() != std::this_thread::get_id()) mThread.join();
}

void RemoteConfigClient::Post(std::function<void()> job) {
    std::lock_guard lock(mMutex);
    if (mStopping) return;
    // The worker starts with the first job, so a client that is only configured and read has no
    // thread.
    if (!mThread.joinable()) mThread = std::thread(&RemoteConfigClient::ThreadMain, this);
    mJobs.push_back(std::move(job));
    mWake.notify_all();
}

void RemoteConfigClient::ThreadMain() {
    std::unique_lock lock(mMutex);
    while (!mStopping) {
        if (mJobs.empty()) {
            mIdle.notify_all();
            // The wait has no predicate because continue goes back to check both mStopping and the
            // queue, which also covers spurious wake-ups.
            mWake.wait(lock);
            continue;
        }
        auto job = std::move(mJobs.front());
        mJobs.pop_front();
        mBusy = true;
        // Released while the job runs, since the jobs lock mMutex themselves and their
        // continuations may call back into the client. mBusy tells WaitIdle that an empty queue is
        // not yet idle.
        lock.unlock();
        job();
        lock.lock();
        mBusy = false;
    }
    mIdle.notify_all();
}

// Must not be called from a continuation: mBusy stays true until that job returns, so the wait
// would not end unless the client is stopped.
void RemoteConfigClient::WaitIdle() {
    std::unique_lock lock(mMutex);
    mIdle.wait(lock, [this] { return mStopping || (!mBusy && mJobs.empty()); });
}

void RemoteConfigClient::SetDependencyStatus(int status) {
    std::lock_guard lock(mMutex);
    mDependencyStatus = status;
}

void RemoteConfigClient::SetServerValues(Parameters values) {
    std::lock_guard lock(mMutex);
    mServer = std::move(values);
}

void RemoteConfigClient::SetFetchOutcome(FetchStatus status, FailureReason reason) {
    std::lock_guard lock(mMutex);
    mOutcome = status;
    mOutcomeReason = reason;
}

void RemoteConfigClient::SetFetchTask(TaskResult task) {
    std::lock_guard lock(mMutex);
    mOutcomeTask = task;
}

void RemoteConfigClient::SetDefaults(Parameters defaults) {
    std::lock_guard lock(mMutex);
    mDefaults = std::move(defaults);
}

void RemoteConfigClient::CheckAndFixDependenciesAsync(std::function<void(int)> continuation) {
    Post([this, continuation = std::move(continuation)] {
        int status;
        {
            std::lock_guard lock(mMutex);
            status = mDependencyStatus;
        }
        if (continuation) continuation(status);
    });
}

void RemoteConfigClient::FetchAsync(std::function<void(const TaskResult&)> continuation) {
    Post([this, continuation = std::move(continuation)] {
        TaskResult task;
        {
            std::lock_guard lock(mMutex);
            // Counted when the job runs, not when it is queued, and failed fetches count too.
            ++mFetches;
            task = mOutcomeTask;
            if (mDependencyStatus != Available) {
                mInfo.lastFetchStatus = FetchStatus::Failure;
                mInfo.lastFetchFailureReason = FailureReason::Error;
                task = TaskResult{false, true, false};
            } else {
                mInfo.lastFetchStatus = mOutcome;
                mInfo.lastFetchFailureReason =
                    mOutcome == FetchStatus::Failure ? mOutcomeReason : FailureReason::None;
                // Only a Failure outcome keeps its reason, so Success set together with Throttled
                // records None and leaves the end time alone. A throttled fetch at 10:00 UTC sets
                // it to 11:00.
                if (mInfo.lastFetchFailureReason == FailureReason::Throttled)
                    mInfo.throttledEndTime = engine::Clock::UtcNow().AddHours(1);
                if (mOutcome == FetchStatus::Success) {
                    mFetched = mServer;
                    mHasFetched = true;
                    mInfo.fetchTime = engine::Clock::UtcNow();
                }
            }
        }
        if (continuation) continuation(task);
    });
}

RemoteConfigClient::FetchInfo RemoteConfigClient::Info() const {
    std::lock_guard lock(mMutex);
    return mInfo;
}

bool RemoteConfigClient::Activate() {
    std::lock_guard lock(mMutex);
    if (!mHasFetched) return false;
    // Replaces the whole set, so a key missing from the new fetch falls back to its default. With
    // default 1 and server value 2, GetValue gives 1 after the fetch and 2 after this. A second
    // call returns false until another fetch succeeds.
    mActive = mFetched;
    mHasFetched = false;
    return true;
}

std::optional<RemoteConfigClient::Value> RemoteConfigClient::Find(const Parameters& params,
                                                                  const std::string& key) {
    // Takes no lock, so callers hold mMutex. The first match wins if a key is repeated.
    for (auto& [k, v] : params)
        if (k == key) return v;
    return std::nullopt;
}

std::optional<RemoteConfigClient::Value> RemoteConfigClient::GetValue(const std::string& key) const {
    std::lock_guard lock(mMutex);
    if (auto v = Find(mActive, key)) return v;
    return Find(mDefaults, key);
}

int RemoteConfigClient::FetchCount() const {
    std::lock_guard lock(mMutex);
    return mFetches;
}

namespace {
const engine::ProcessState::Registration kProcessState{engine::ProcessState::Stage::Game,
                                                       &RemoteConfigClient::Reset};
} // namespace

} // namespace quokka::platform
