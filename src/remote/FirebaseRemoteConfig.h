#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "engine/scene/Component.h"
#include "platform/RemoteConfigClient.h"

namespace quokka::remote {

// Wraps the remote-config client: hands it the defaults, checks its
// dependencies, fetches and activates the maker's parameters and then calls the
// success callback once. The client's continuations may run on its own thread;
// they only log, store the status and call the callback.
class FirebaseRemoteConfig : public engine::Component {
public:
    using Parameters = platform::RemoteConfigClient::Parameters;

    FirebaseRemoteConfig();
    FirebaseRemoteConfig(const FirebaseRemoteConfig&) = delete;

    std::atomic<int> dependencyStatus{platform::RemoteConfigClient::UnavailableOther};
    std::atomic<bool> isFirebaseInitialized{false};

    virtual Parameters getDefaults() { return {}; }

    // Gives the client the defaults and checks its dependencies; fetches when it is available.
    void init(std::function<void()> onFetchDataSuccess);
    void InitializeFirebase();
    void FetchDataAsync(std::function<void()> onFetchDataSuccess);
    void FetchComplete(const platform::RemoteConfigClient::TaskResult& fetchTask);
    // Calls the success callback once and clears it.
    void onActivateFetchedFinish();

protected:
    void OnDestroy() override;

private:
    // Lets a late continuation on the client's thread see that the component is gone.
    struct Life {
        std::mutex mutex;
        bool alive = true;
    };
    template <class F> auto Guarded(F f);
    void CallSuccessOnce();

    std::shared_ptr<Life> mLife;
    std::mutex mCallbackMutex;
    std::function<void()> onFetchDataSuccess;
};

} // namespace quokka::remote
