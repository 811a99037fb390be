#pragma once

namespace quokka::ads {

// The game's ad identifiers: the mediation SDK key and its ad units.
struct AdsHelper {
    static constexpr const char* AD_SDK_KEY =
        "OhbVrpoiVgRV5IfLBcbfnoGMbJmTPSIAoCLrZ3aWZkSBvrjn9Wvgfygw2wMqZcUDIh-7yfJs1ON43xKmTecQoX";
    static constexpr const char* BANNER_ID = "9273c8eb5bb68257";
    static constexpr const char* INTERSTITIAL_ID = "5ec87a171ac826a6";
    static constexpr const char* REWARDVIDEO_ID = "fce48478dcb74f21";

    // Other networks' identifiers, kept with the rest; nothing reads them.
    static constexpr const char* APP_ID = "app-7d41c0e2a95b";
    static constexpr const char* BACKUP_INTERSTITIAL_ID = "345d2cce8038a39d";
    static constexpr const char* STATIC_INTERSTITIAL_ID = "5e0853964b50af03";
    static constexpr const char* NATIVE_ID = "b971722f244f58d6";
    static constexpr const char* SECOND_NETWORK_NATIVE_ID = "1000001";
    static constexpr const char* SECOND_NETWORK_APP_ID = "5000001";
};

} // namespace quokka::ads
