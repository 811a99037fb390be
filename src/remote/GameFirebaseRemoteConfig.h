#pragma once
#include <cstdint>

#include "remote/FirebaseRemoteConfig.h"

namespace quokka::remote {

// The game's remote config: its defaults, and the ad-policy values the game reads.
// Fetched values are not applied, so these built-in values always hold.
class GameFirebaseRemoteConfig : public FirebaseRemoteConfig {
public:
    // Seconds between interstitials after the first one.
    static inline int64_t insertAdCD = 80;
    static inline bool insertAdOpen = false;

    Parameters getDefaults() override;
    void OnFetchDataSuccess() {}

protected:
    void Start() override;
};

} // namespace quokka::remote
