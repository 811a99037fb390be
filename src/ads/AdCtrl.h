#pragma once
#include <cstdint>

#include "ads/Action.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace quokka::ads {

// The game's single point of contact for advertising: starts the ad wrapper once
// per process, offers the rewarded-video entry points the screens use, shows the
// network-error box when no video is ready, and holds the interstitial cooldown,
// counted on the device clock.
class AdCtrl : public engine::Component {
public:
    static engine::Ref<AdCtrl> instance;
    // Seconds since 1970 UTC of the cooldown's reference: creation, then each interstitial attempt.
    static int64_t lastAdsShowTime;
    static bool m_isInited;
    static constexpr int kFirstInsertAdCD = 180;

    // A development switch: rewarded requests complete at once without an ad.
    bool bEditor = false;
    bool isTryShowInsertAd = false;

    // A rewarded video; finish runs (on the main thread) only when the reward is earned.
    void ShowContinueAds(Action finish);
    bool IsLoadedContinueAd() const;
    void ShowLuckyDrawAds(Action finish);
    void ShowDynamicAd(Action finish, Action failed);
    bool TryShowInsertAd();
    bool TryShowInsertAd2(Action success, Action failed);
    bool IsCanShowInsertAd() const;
    void ShowInsertAd() { isTryShowInsertAd = true; }
    void CloseInsertAd() { isTryShowInsertAd = false; }
    // Hides the banner; the argument is not used.
    void ShowBannerAd(bool bShow);
    // Milliseconds since 1970 UTC on the device clock.
    static int64_t GetTimestamp();
    void OnFinish() {}
    void OnFailed() {}
    void AddCount() {}

    // Forgets the instance and the once-per-process start (tests).
    static void ResetStatics();

protected:
    void Awake() override;
    void Start() override;

private:
    bool TryShowInsertAdWith(Action success, Action failed);
};

} // namespace quokka::ads
