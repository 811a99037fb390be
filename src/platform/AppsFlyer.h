#pragma once
#include <string>

namespace quokka::platform {

// Stand-in for the install-attribution SDK. At every start it delivers the install's
// conversion data to the components of the named callback object that implement
// AppsFlyerConversionListener, during the next frame, as the real SDK does.
// The data is an organic install unless a campaign file is named: a JSON object
// file set with SetCampaignFile or in QUOKKA_CAMPAIGN_FILE.
class AppsFlyer {
public:
    static void setAppsFlyerKey(const std::string& devKey);
    static void setIsDebug(bool debug);
    static void setAppID(const std::string& appId);
    static void initSDK(const std::string& devKey, const std::string& callbackObjectName);
    static void getConversionData(const std::string& callbackObjectName);

    // "" falls back to QUOKKA_CAMPAIGN_FILE, then to organic data.
    static void SetCampaignFile(std::string path);
    // The conversion data this install would deliver now, or an error text.
    static bool ConversionData(std::string& data, std::string& error);
    // The campaign file at path can be read and holds a JSON object; else error says why.
    static bool CheckCampaignFile(const std::string& path, std::string& error);
    static bool IsStarted();
    static const std::string& AppId();
    // Forgets the settings (tests).
    static void Reset();
};

} // namespace quokka::platform
