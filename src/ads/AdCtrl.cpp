/*
 * Ad requests from the screens pass through here to AdsManager, which loads and shows the units
 * and delivers the callbacks. Awake starts the interstitial cooldown and Start sets up the SDK and
 * its units. The continue and lucky-draw requests check that an ad is ready, while the timed
 * interstitials check the cooldown, which rests on lastAdsShowTime and a stored first-ad flag.
 */
#include "ads/AdCtrl.h"

#include "ads/AdsHelper.h"
#include "ads/AdsManager.h"
#include "engine/base/Clock.h"
#include "engine/base/ProcessState.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/Log.h"
#include "remote/GameFirebaseRemoteConfig.h"
#include "wallet/NetErrorPanel.h"

namespace quokka::ads {

engine::Ref<AdCtrl> AdCtrl::instance;
int64_t AdCtrl::lastAdsShowTime = -1;
bool AdCtrl::m_isInited = false;

using engine::PlayerPrefs;

namespace {
constexpr const char* kFirstWatchAd = "first_watch_ad";
}

int64_t AdCtrl::GetTimestamp() {
    return (engine::Clock::UtcNow().Ticks() - engine::kUnixEpochTicks) / engine::kTicksPerMillisecond;
}

void AdCtrl::ResetStatics() {
    instance = nullptr;
    lastAdsShowTime = -1;
    m_isInited = false;
}

void AdCtrl::Awake() {
    // Counting from creation holds back the first interstitial; the initial -1 would make the
    // elapsed time enormous and let one through at once.
    lastAdsShowTime = GetTimestamp() / 1000;
}

void AdCtrl::Start() {
    // The flag is static, so a second AdCtrl neither replaces the instance nor registers the SDK
    // handlers again.
    if (m_isInited) return;
    instance = this;
    m_isInited = true;
    foundation::Log::printc("ad start");
    engine::DontDestroyOnLoad(gameObject());
    AdsManager* ads = AdsManager::Instance();
    ads->Init(AdsHelper::AD_SDK_KEY);
    ads->InitRAD(AdsHelper::REWARDVIDEO_ID);
    ads->InitIAD(AdsHelper::INTERSTITIAL_ID);
    ads->InitBAD(AdsHelper::BANNER_ID);
    ShowBannerAd(false);
}

void AdCtrl::ShowContinueAds(Action finish) {
    if (bEditor) {
        if (finish) finish();
        return;
    }
    AdsManager* ads = AdsManager::Instance();
    if (!ads->IsRADValid(AdsHelper::REWARDVIDEO_ID)) {
        wallet::NetErrorPanel::ShowPanel();
        return;
    }
    ads->ShowRAD(AdsHelper::REWARDVIDEO_ID, std::move(finish), Action::Bind(this, &AdCtrl::OnFailed));
}

bool AdCtrl::IsLoadedContinueAd() const {
    return AdsManager::Instance()->IsRADValid(AdsHelper::REWARDVIDEO_ID);
}

// Uses the interstitial unit, so finish runs when the ad is hidden, with no reward to earn.
void AdCtrl::ShowLuckyDrawAds(Action finish) {
    if (bEditor) {
        if (finish) finish();
        return;
    }
    AdsManager* ads = AdsManager::Instance();
    if (!ads->IsIADValid(AdsHelper::INTERSTITIAL_ID)) {
        wallet::NetErrorPanel::ShowPanel();
        return;
    }
    // OnFailed does nothing, but passing it matters: ShowIAD reuses finish for failures when it
    // gets no failure action, which would grant the draw for an ad that was not displayed.
    ads->ShowIAD(AdsHelper::INTERSTITIAL_ID, std::move(finish), Action::Bind(this, &AdCtrl::OnFailed));
}

void AdCtrl::ShowDynamicAd(Action finish, Action failed) {
    if (bEditor) return;
    AdsManager::Instance()->ShowIAD(AdsHelper::INTERSTITIAL_ID, std::move(finish), std::move(failed));
}

namespace {
// A clock moved backwards makes the difference negative and blocks until it catches up.
bool CooledDown(int64_t now) {
    // Until an attempt sets the stored flag the wait is 180 seconds, afterwards the remotely
    // configured one. With a reference of 1000, a first attempt at 1179 is refused and one at 1180
    // passes.
    int64_t threshold = PlayerPrefs::GetInt(kFirstWatchAd, 0) == 0
                            ? AdCtrl::kFirstInsertAdCD
                            : remote::GameFirebaseRemoteConfig::insertAdCD;
    return now - AdCtrl::lastAdsShowTime >= threshold;
}
} // namespace

bool AdCtrl::IsCanShowInsertAd() const {
    return CooledDown(GetTimestamp() / 1000);
}

bool AdCtrl::TryShowInsertAdWith(Action success, Action failed) {
    isTryShowInsertAd = false;
    // One clock reading serves both the test and the new reference.
    int64_t now = GetTimestamp() / 1000;
    if (!CooledDown(now)) return false;
    ShowDynamicAd(std::move(success), std::move(failed));
    lastAdsShowTime = now;
    PlayerPrefs::SetInt(kFirstWatchAd, 1);
    // True means an attempt was made, not that an ad appeared; on false neither callback will run.
    return true;
}

bool AdCtrl::TryShowInsertAd() {
    return TryShowInsertAdWith(nullptr, nullptr);
}

bool AdCtrl::TryShowInsertAd2(Action success, Action failed) {
    return TryShowInsertAdWith(std::move(success), std::move(failed));
}

void AdCtrl::ShowBannerAd(bool) {
    AdsManager::Instance()->SetBADVisiable(false);
}

namespace {
const engine::ProcessState::Registration kProcessState{engine::ProcessState::Stage::Game,
                                                       &AdCtrl::ResetStatics};
} // namespace

} // namespace quokka::ads
