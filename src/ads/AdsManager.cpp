/*
 * Connects the ad SDK's events to the game. Init starts the SDK, registers the listeners and polls
 * until it is ready; unit set-ups requested earlier wait in a queue until then. A show stores its
 * callbacks in one pair of slots shared by interstitials and rewarded videos, and the SDK's
 * closing or failure event later queues the matching one for Update to run. Those same events
 * request the next ad.
 */
#include "ads/AdsManager.h"

#include <exception>

#include "core/PropCtrl.h"
#include "engine/base/ProcessState.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "foundation/Log.h"
#include "gamesdk/GameSdkManager.h"
#include "platform/AdNetwork.h"

namespace quokka::ads {

std::function<void(const gamesdk::Protocol105Params&)> AdsManager::sProtocol105Sink;

using engine::Task;
using foundation::Log;
using platform::AdNetwork;

namespace {
engine::Ref<AdsManager> sInstance;

} // namespace

// Makes a fresh object when there is none or the old one was destroyed. The first call must come
// from the main thread, because Awake records the calling thread as such.
AdsManager* AdsManager::Instance() {
    if (AdsManager* m = sInstance.get(); m && !m->gameObject()->IsDestroyed()) return m;
    engine::SceneObject* object = engine::SceneObject::Create("AdsManager");
    AdsManager* m = object->AddComponent<AdsManager>();
    sInstance = m;
    engine::DontDestroyOnLoad(object);
    return m;
}

void AdsManager::Awake() {
    mMainThread = std::this_thread::get_id();
}

// The listeners capture this, so they have to be removed before the component goes away.
void AdsManager::OnDestroy() {
    // Waits for a handler still running on the SDK's thread.
    for (int id : mListenerIds)
        AdNetwork::Instance().RemoveListener(id);
    mListenerIds.clear();
}

void AdsManager::Info(std::string line) const {
    if (OnMainThread()) {
        Log::I(line);
        return;
    }
    // The lambda owns its text and does not capture this, so it can still run after the component
    // is destroyed.
    engine::Engine::PostToMainThread([line = std::move(line)] { Log::I(line); });
}

// Logs an exception instead of passing it on, so one throwing action does not stop the rest of its
// batch.
void AdsManager::RunGuarded(const Action& action, const char* what) {
    try {
        action();
    } catch (const std::exception& e) {
        Log::E("AdsManager", what, "threw:", e.what());
    } catch (...) {
        Log::E("AdsManager", what, "threw an unknown exception");
    }
}

// Call once: each call adds another set of listeners, and every event would then be handled twice.
void AdsManager::Init(const std::string& appid) {
    Info("AdsManager Init");
    AdNetwork& sdk = AdNetwork::Instance();
    sdk.SetSdkKey(appid);
    sdk.Initialize();
    // The listeners are in place before the first load, since loads requested through the InitRAD
    // and InitIAD calls wait for the poll started below.
    RegisterHandlers();
    StartTask(InitPoll());
}

Task AdsManager::InitPoll() {
    while (!AdNetwork::Instance().IsInitialized())
        co_await engine::NextFrame();
    // Set before the queue is emptied, so an action that itself calls RunOnSdkInitFinish runs
    // directly instead of joining a queue that is no longer read.
    mSdkInitSeen = true;
    for (const Action& action : OnSdkInitFinishActions.Take())
        RunGuarded(action, "an SDK-initialised action");
}

// Main thread only: neither the flag nor the queue is locked.
void AdsManager::RunOnSdkInitFinish(Action action) {
    // Waiting for the poll's notice keeps the set-up in the order it was asked for.
    if (mSdkInitSeen)
        action();
    else
        OnSdkInitFinishActions.Add(std::move(action));
}

// These handlers may run on the SDK's thread, so they only log, set atomic flags, request loads
// and queue work; starting tasks and running callbacks is left to Update.
void AdsManager::RegisterHandlers() {
    AdNetwork& sdk = AdNetwork::Instance();

    AdNetwork::InterstitialListener inter;
    inter.loaded = [this](const std::string& unit) {
        Info("AdsManager OnInterstitialLoadedEvent");
        Protocol105("f_ad_f", unit);
    };
    inter.loadFailed = [this](const std::string& unit, int) {
        Info("AdsManager OnInterstitialLoadFailedEvent");
        // Retries after 6 seconds. If that load fails too, this handler runs again, so the retries
        // go on until an ad loads.
        RunOnMainThread(Action([this, unit] { StartTask(LoadIADDelay(6, unit)); }));
    };
    inter.hidden = [this](const std::string& unit) {
        Info("AdsManager OnInterstitialHiddenEvent");
        // Requests the next ad as soon as this one closes, so that it has time to load before the
        // next show.
        LoadIAD(unit);
        RunOnMainThread(Action::Bind(this, &AdsManager::OnAdsFinish));
        Protocol105("f_ad_q", unit);
        ShowingIAD = false;
    };
    inter.failedToDisplay = [this](const std::string& unit, int) {
        Info("AdsManager OnInterstitialAdFailedToDisplayEvent");
        // The ad that could not be displayed is replaced in the same way as one that was watched.
        LoadIAD(unit);
        RunOnMainThread(Action::Bind(this, &AdsManager::OnAdsFail));
        ShowingIAD = false;
    };
    inter.clicked = [this](const std::string& unit) {
        Info("AdsManager OnInterstitialClickedEvent");
        Protocol105("f_ad_c", unit);
    };
    mListenerIds.push_back(sdk.AddInterstitialListener(std::move(inter)));

    AdNetwork::RewardedListener rewarded;
    rewarded.loaded = [this](const std::string& unit) {
        Info("AdsManager OnRewardedAdLoadedEvent");
        Protocol105("f_ad_f", unit);
    };
    rewarded.loadFailed = [this](const std::string& unit, int code) {
        Info("AdsManager OnRewardedAdLoadFailedEvent " + std::to_string(code));
        RunOnMainThread(Action([this, unit] { StartTask(LoadRADDelay(6, unit)); }));
    };
    rewarded.displayed = [this](const std::string&) { Info("AdsManager OnRewardedAdDisplayedEvent"); };
    rewarded.clicked = [this](const std::string& unit) {
        Info("AdsManager OnRewardedAdClickedEvent");
        Protocol105("f_ad_c", unit);
    };
    rewarded.hidden = [this](const std::string& unit) {
        Info("AdsManager OnRewardedAdHiddenEvent");
        LoadRAD(unit);
        // Closing does not settle the outcome, because the reward event may arrive slightly later;
        // AfterRADClosed waits and then decides.
        RunOnMainThread(Action([this] { StartTask(AfterRADClosed()); }));
        Protocol105("f_ad_q", unit);
        ShowingRAD = false;
    };
    rewarded.rewardReceived = [this](const std::string&, const std::string&, int) {
        Info("AdsManager OnRewardedAdReceivedRewardEvent");
        // Only noted here; the finish callback waits until the video has closed.
        NeedRewardWhenVideoClose = true;
    };
    rewarded.failedToDisplay = [this](const std::string& unit, int code) {
        Info("AdsManager OnRewardedAdFailedToDisplayEvent " + std::to_string(code));
        LoadRAD(unit);
        // Takes the same path as a closed video. ShowRAD cleared the reward flag and no reward
        // came, so it ends in OnAdsFail.
        RunOnMainThread(Action([this] { StartTask(AfterRADClosed()); }));
        ShowingRAD = false;
    };
    mListenerIds.push_back(sdk.AddRewardedListener(std::move(rewarded)));

    AdNetwork::BannerListener banner;
    banner.clicked = [this](const std::string& unit) {
        Info("AdsManager OnBannerAdClickedEvent");
        Protocol105("f_ad_c", unit);
    };
    banner.loadFailed = [this](const std::string&, int) { Info("AdsManager OnBannerAdLoadFailedEvent"); };
    banner.loaded = [this](const std::string& unit) {
        Info("AdsManager OnBannerAdLoadedEvent");
        ++BADLoadedCount;
        Protocol105("f_ad_f", unit);
    };
    mListenerIds.push_back(sdk.AddBannerListener(std::move(banner)));
}

void AdsManager::InitRAD(const std::string& adid) {
    // Captures a copy of the id, because the action may run long after the caller's string is
    // gone.
    RunOnSdkInitFinish(Action([this, adid] {
        Info("AdsManager InitRAD " + adid);
        // Set before loading, since Protocol105 compares against it to report the position as
        // "reward".
        RADID = adid;
        LoadRAD(adid);
    }));
}

void AdsManager::InitIAD(const std::string& adid) {
    RunOnSdkInitFinish(Action([this, adid] {
        Info("AdsManager InitIAD " + adid);
        IADID = adid;
        LoadIAD(adid);
    }));
}

void AdsManager::InitBAD(const std::string& adid) {
    RunOnSdkInitFinish(Action([this, adid] {
        Info("AdsManager InitBAD " + adid);
        // Set before the banner exists, so that its first loaded event is already reported as
        // "banner".
        BADID = adid;
        AdNetwork::Instance().CreateBanner(adid, AdNetwork::BannerPosition::BottomCenter);
    }));
}

bool AdsManager::IsRADValid(const std::string& adid) const {
    return AdNetwork::Instance().IsRewardedAdReady(adid);
}
bool AdsManager::IsIADValid(const std::string& adid) const {
    return AdNetwork::Instance().IsInterstitialReady(adid);
}
// Nothing here lowers the count, so this stays true after the first successful load, even if a
// later one fails.
bool AdsManager::IsBADValid() const {
    return BADLoadedCount > 0;
}

void AdsManager::LoadRAD(const std::string& adid) {
    Protocol105("f_ad_r", adid);
    AdNetwork::Instance().LoadRewardedAd(adid);
}

void AdsManager::LoadIAD(const std::string& adid) {
    Protocol105("f_ad_r", adid);
    AdNetwork::Instance().LoadInterstitial(adid);
}

// Takes the id by value: the coroutine outlives the queued action whose string it was given.
Task AdsManager::LoadRADDelay(float time, std::string adid) {
    co_await engine::WaitSecondsRealtime(time);
    LoadRAD(adid);
}

Task AdsManager::LoadIADDelay(float time, std::string adid) {
    co_await engine::WaitSecondsRealtime(time);
    LoadIAD(adid);
}

void AdsManager::ShowIAD(const std::string& adid, Action onAdsFinishAction, Action onAdsFailAction) {
    ShowingIAD = true;
    // With no ad ready, neither callback is stored or run.
    if (!IsIADValid(adid)) return;
    Info("AdsManager ShowIAD");
    // Without a failure action, finish serves both outcomes. The copy must be made before the next
    // line moves finish away.
    OnAdsFailAction = onAdsFailAction ? std::move(onAdsFailAction) : onAdsFinishAction;
    OnAdsFinishAction = std::move(onAdsFinishAction);
    Protocol105("f_ad_d", adid);
    AdNetwork::Instance().ShowInterstitial(adid);
    core::PropCtrl::AddPlayAdCounts();
}

void AdsManager::ShowRAD(const std::string& adid, Action onAdsFinishAction, Action onAdsFailAction) {
    ShowingRAD = true;
    // Clears the reward of an earlier video, which would otherwise count for this one.
    NeedRewardWhenVideoClose = false;
    // Stored before the show starts, so the closing event finds them; a later show of either kind
    // overwrites them.
    OnAdsFinishAction = std::move(onAdsFinishAction);
    OnAdsFailAction = std::move(onAdsFailAction);
    if (!IsRADValid(adid)) return;
    Protocol105("f_ad_d", adid);
    AdNetwork::Instance().ShowRewardedAd(adid);
    core::PropCtrl::AddPlayAdCounts();
}

// Gives a late reward event a quarter of a second to arrive, then queues exactly one of the two
// outcomes.
Task AdsManager::AfterRADClosed() {
    co_await engine::WaitSecondsRealtime(0.25);
    Info("AdsManager AfterRADClosed");
    if (NeedRewardWhenVideoClose)
        RunOnMainThread(Action::Bind(this, &AdsManager::OnAdsFinish));
    else
        RunOnMainThread(Action::Bind(this, &AdsManager::OnAdsFail));
}

void AdsManager::OnAdsFinish() {
    if (!OnAdsFinishAction) return;
    // Emptied before the call, so the callback runs at most once per show and may itself start
    // another show without its new callbacks being wiped afterwards.
    Action action = std::move(OnAdsFinishAction);
    OnAdsFinishAction = nullptr;
    action();
}

void AdsManager::OnAdsFail() {
    if (!OnAdsFailAction) return;
    Action action = std::move(OnAdsFailAction);
    OnAdsFailAction = nullptr;
    action();
}

void AdsManager::SetBADVisiable(bool visiable) {
    // Before the first banner has loaded the request is dropped, not remembered, and BADVisiable
    // keeps its value.
    if (BADLoadedCount == 0) return;
    BADVisiable = visiable;
    if (visiable)
        AdNetwork::Instance().ShowBanner(BADID);
    else
        AdNetwork::Instance().HideBanner(BADID);
}

Task AdsManager::SetBADVisiableDelay(float, bool visiable) {
    co_await engine::WaitSeconds(0.2);
    SetBADVisiable(visiable);
}

void AdsManager::RunOnMainThread(Action action) {
    std::lock_guard lock(mMainThreadLock);
    CallOnMainThreadActions.Add(std::move(action));
}

void AdsManager::Update() {
    // Taken out under the lock and run outside it, so an action may queue another
    // (for the next frame) instead of deadlocking.
    std::vector<Action> actions;
    {
        std::lock_guard lock(mMainThreadLock);
        // Holding the lock only for the take keeps SDK threads from waiting while game code runs.
        actions = CallOnMainThreadActions.Take();
    }
    for (const Action& action : actions)
        RunGuarded(action, "a main-thread action");
}

void AdsManager::Protocol105(const std::string& statisticsEvent, const std::string& thirdPartyId) {
    // Off the main thread the call queues itself with copies of both strings, and the second pass
    // gets beyond this test.
    if (!OnMainThread()) {
        // The statistics client is main-thread only.
        RunOnMainThread(
            Action([this, statisticsEvent, thirdPartyId] { Protocol105(statisticsEvent, thirdPartyId); }));
        return;
    }
    // Compared on the main thread, where the set-up actions write the ids. An id matching none of
    // the three units is reported as "10_1".
    std::string position = thirdPartyId == RADID   ? "reward"
                           : thirdPartyId == IADID ? "inter"
                           : thirdPartyId == BADID ? "banner"
                                                   : "10_1";
    gamesdk::Protocol105Params params;
    params.SetAdIdFor105Protocol("10")
        .SetAdId2For105Protocol("1")
        .SetEventResult("1")
        .SetAdSource(5)
        .SetPosition(position)
        .SetStatisticsEvent(statisticsEvent)
        .SetThirdPartyId(thirdPartyId);
    if (sProtocol105Sink)
        sProtocol105Sink(params);
    else
        gamesdk::GameSdkManager::Instance()->Protocol105(params);
}

namespace {
const engine::ProcessState::Registration kProcessState{engine::ProcessState::Stage::Game,
                                                       [] { AdsManager::sProtocol105Sink = nullptr; }};
} // namespace

} // namespace quokka::ads
