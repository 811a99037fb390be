#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "engine/base/DateTime.h"

namespace quokka::platform {

// Stand-in for the remote-config service client: in-app defaults, a fetch of the
// maker's parameters and their activation. No service exists on this machine, so
// it reports itself unavailable unless a test makes it available and gives it
// values. Continuations run on a thread of the client's own, as the real one's may.
class RemoteConfigClient {
public:
    using Value = std::variant<int64_t, bool, double, std::string>;
    using Parameters = std::vector<std::pair<std::string, Value>>;

    enum DependencyStatus {
        Available = 0,
        UnavailableDisabled = 1,
        UnavailableInvalid = 2,
        UnavailableMissing = 3,
        UnavailablePermission = 4,
        UnavailableUpdating = 5,
        UnavailableOther = 6,
    };
    enum class FetchStatus { Success, Failure, Pending };
    enum class FailureReason { None, Throttled, Error };
    struct FetchInfo {
        FetchStatus lastFetchStatus = FetchStatus::Pending;
        FailureReason lastFetchFailureReason = FailureReason::None;
        engine::DateTime throttledEndTime;
        engine::DateTime fetchTime;
    };
    // How an asynchronous operation ended.
    struct TaskResult {
        bool cancelled = false;
        bool faulted = false;
        bool completed = true;
    };

    static RemoteConfigClient& Instance();
    // Stops the client's thread and forgets everything (tests, restart).
    static void Reset();

    // Test and deployment set-up: what the dependency check reports and what a fetch brings.
    void SetDependencyStatus(int status);
    void SetServerValues(Parameters values);
    void SetFetchOutcome(FetchStatus status, FailureReason reason = FailureReason::None);
    // How the fetch task itself ends (cancelled, faulted, completed).
    void SetFetchTask(TaskResult task);

    void SetDefaults(Parameters defaults);
    // Reports the availability status to the continuation, on the client's thread.
    void CheckAndFixDependenciesAsync(std::function<void(int status)> continuation);
    // Fetches the server's values; the continuation runs on the client's thread.
    void FetchAsync(std::function<void(const TaskResult&)> continuation);
    FetchInfo Info() const;
    // Makes the fetched values the active ones; false when nothing new was fetched.
    bool Activate();
    // The active value of the key, else its default, else nothing.
    std::optional<Value> GetValue(const std::string& key) const;
    int FetchCount() const;

    // Waits until every continuation asked for so far has run.
    void WaitIdle();

    ~RemoteConfigClient();

private:
    RemoteConfigClient() = default;
    void Post(std::function<void()> job);
    void ThreadMain();
    void Stop();
    static std::optional<Value> Find(const Parameters& params, const std::string& key);

    mutable std::mutex mMutex;
    std::condition_variable mWake, mIdle;
    std::deque<std::function<void()>> mJobs;
    std::thread mThread;
    bool mBusy = false;
    bool mStopping = false;

    int mDependencyStatus = UnavailableOther;
    Parameters mServer, mDefaults, mFetched, mActive;
    bool mHasFetched = false;
    FetchStatus mOutcome = FetchStatus::Success;
    FailureReason mOutcomeReason = FailureReason::None;
    TaskResult mOutcomeTask;
    FetchInfo mInfo;
    int mFetches = 0;
};

} // namespace quokka::platform
