/*
 * Drives a remote-config fetch from the defaults to the success callback. init hands over the
 * defaults and checks dependencies, FetchDataAsync stores the callback and starts the fetch, and
 * FetchComplete activates the values once the client reports success. Continuations given to the
 * client share a life flag with the component, so one that arrives after OnDestroy does nothing.
 * The stored callback has a mutex of its own.
 */
#include "remote/FirebaseRemoteConfig.h"

#include <string>

#include "engine/base/Debug.h"

namespace quokka::remote {

using engine::Debug;
using platform::RemoteConfigClient;

FirebaseRemoteConfig::FirebaseRemoteConfig() : mLife(std::make_shared<Life>()) {}

void FirebaseRemoteConfig::OnDestroy() {
    // Waits for a continuation that is already running, because Guarded holds the same mutex for
    // the whole call; afterwards none can still be using the component.
    std::lock_guard lock(mLife->mutex);
    mLife->alive = false;
}

template <class F> auto FirebaseRemoteConfig::Guarded(F f) {
    // The lambda owns a share of the Life, so the mutex and flag outlive the component and a late
    // call can still test them.
    return [life = mLife, f = std::move(f)](auto&&... args) {
        std::lock_guard lock(life->mutex);
        if (life->alive) f(args...);
    };
}

void FirebaseRemoteConfig::init(std::function<void()> callback) {
    RemoteConfigClient& client = RemoteConfigClient::Instance();
    client.SetDefaults(getDefaults());
    client.CheckAndFixDependenciesAsync(Guarded([this, callback](int status) {
        dependencyStatus = status;
        if (status == RemoteConfigClient::Available) {
            InitializeFirebase();
            FetchDataAsync(callback);
        } else {
            Debug::LogError("Could not resolve all remote config dependencies: " + std::to_string(status));
        }
    }));
}

void FirebaseRemoteConfig::InitializeFirebase() {
    isFirebaseInitialized = true;
    Debug::Log("Remote config is ready");
}

void FirebaseRemoteConfig::FetchDataAsync(std::function<void()> callback) {
    {
        std::lock_guard lock(mCallbackMutex);
        // Stored before the fetch starts, so that a quick completion finds it; a callback that has
        // not run yet is replaced.
        onFetchDataSuccess = std::move(callback);
    }
    Debug::Log("Fetching remote config data...");
    RemoteConfigClient::Instance().FetchAsync(
        Guarded([this](const RemoteConfigClient::TaskResult& task) { FetchComplete(task); }));
}

void FirebaseRemoteConfig::FetchComplete(const RemoteConfigClient::TaskResult& fetchTask) {
    if (fetchTask.cancelled)
        Debug::Log("Remote config fetch cancelled");
    else if (fetchTask.faulted)
        Debug::Log("Remote config fetch encountered an error");
    else if (fetchTask.completed)
        Debug::Log("Remote config fetch completed");

    RemoteConfigClient& client = RemoteConfigClient::Instance();
    RemoteConfigClient::FetchInfo info = client.Info();
    switch (info.lastFetchStatus) {
    case RemoteConfigClient::FetchStatus::Pending:
        Debug::Log("Remote config fetch still pending");
        return;
    case RemoteConfigClient::FetchStatus::Failure:
        if (info.lastFetchFailureReason == RemoteConfigClient::FailureReason::Throttled)
            Debug::Log("Remote config fetch throttled until " + info.throttledEndTime.ToString());
        else if (info.lastFetchFailureReason == RemoteConfigClient::FailureReason::Error)
            Debug::Log("Remote config fetch failed for unknown reason");
        return;
    case RemoteConfigClient::FetchStatus::Success:
        client.Activate();
        Debug::Log("Remote config data loaded and ready (last fetch time " + info.fetchTime.ToString() + ")");
        CallSuccessOnce();
        return;
    }
}

void FirebaseRemoteConfig::onActivateFetchedFinish() {
    CallSuccessOnce();
}

void FirebaseRemoteConfig::CallSuccessOnce() {
    std::function<void()> callback;
    {
        std::lock_guard lock(mCallbackMutex);
        // Taken out under the lock but called after its release, so a callback that calls
        // FetchDataAsync does not lock this mutex twice, and a second caller finds nothing to run.
        callback = std::exchange(onFetchDataSuccess, nullptr);
    }
    if (callback) callback();
}

} // namespace quokka::remote
