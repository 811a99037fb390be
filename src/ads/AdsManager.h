#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ads/Action.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Task.h"
#include "gamesdk/Protocol105Params.h"

namespace quokka::ads {

// The wrapper around the ad mediation SDK: sets up the banner, interstitial and
// rewarded units once the SDK is initialised, keeps one interstitial and one
// rewarded video loaded, turns the SDK's events into one completion or failure
// callback per show on the main thread, and reports ad events as statistics.
// SDK events arrive on the SDK's own thread; everything that touches the game is
// passed through the lock-guarded main-thread queue.
class AdsManager : public engine::Component {
public:
    // Replaces the statistics client as the receiver of protocol 105 (tests); empty: the client.
    static std::function<void(const gamesdk::Protocol105Params&)> sProtocol105Sink;

    // The single instance: a new "AdsManager" object kept across scene loads, made on first use.
    static AdsManager* Instance();

    Action OnAdsFinishAction;
    Action OnAdsFailAction;
    // Guarded by mMainThreadLock; drained every frame.
    ActionSet CallOnMainThreadActions;
    ActionSet OnSdkInitFinishActions;
    std::string BADID;
    bool BADVisiable = false;
    std::atomic<int> BADLoadedCount{0};
    std::string IADID;
    std::atomic<bool> ShowingIAD{false};
    std::string RADID;
    std::atomic<bool> ShowingRAD{false};
    std::atomic<bool> NeedRewardWhenVideoClose{false};

    void Init(const std::string& appid);
    void InitRAD(const std::string& adid);
    void InitIAD(const std::string& adid);
    void InitBAD(const std::string& adid);
    bool IsRADValid(const std::string& adid) const;
    bool IsIADValid(const std::string& adid) const;
    bool IsBADValid() const;
    void ShowRAD(const std::string& adid, Action onAdsFinishAction, Action onAdsFailAction = nullptr);
    void ShowIAD(const std::string& adid, Action onAdsFinishAction, Action onAdsFailAction = nullptr);
    void LoadRAD(const std::string& adid);
    void LoadIAD(const std::string& adid);
    engine::Task LoadRADDelay(float time, std::string adid);
    engine::Task LoadIADDelay(float time, std::string adid);
    void SetBADVisiable(bool visiable);
    // Applies the visibility 0.2 seconds later; time is not used.
    engine::Task SetBADVisiableDelay(float time, bool visiable);
    // Queues the action for the main thread's next drain; callable from any thread.
    void RunOnMainThread(Action action);
    // Runs the action now once the SDK is seen initialised, else when it is.
    void RunOnSdkInitFinish(Action action);
    void OnAdsFinish();
    void OnAdsFail();
    void Protocol105(const std::string& statisticsEvent, const std::string& thirdPartyId);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Task InitPoll();
    engine::Task AfterRADClosed();
    void RegisterHandlers();
    bool OnMainThread() const { return std::this_thread::get_id() == mMainThread; }
    // The log is main-thread only: lines from the SDK's thread are handed over.
    void Info(std::string line) const;
    static void RunGuarded(const Action& action, const char* what);

    std::mutex mMainThreadLock;
    std::thread::id mMainThread;
    std::vector<int> mListenerIds;
    bool mSdkInitSeen = false;
};

} // namespace quokka::ads
