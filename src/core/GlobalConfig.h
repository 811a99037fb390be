#pragma once
#include <string>

namespace quokka::core {

// Build settings. The fixed ids are constants; the secrets, links and identifiers
// come from the settings file ("settings" in the data directory, or the file named
// by QUOKKA_SETTINGS), each overridable by its own QUOKKA_* environment variable,
// so a deployment replaces them without a rebuild. Secrets are never logged.
class GlobalConfig {
public:
    static constexpr int CID = 550;
    static constexpr int DATA_CHANNEL = 542;
    static constexpr int ID_105 = 616;
    static constexpr int ID_45 = 2390;
    static constexpr int ID_101 = 2391;
    static constexpr int ID_103 = 2392;
    static constexpr const char* gameName = "Quokka Spinner";
    static constexpr bool IS_IPHONE = false;

    static const std::string& PRO_KEY();
    static const std::string& ACCESS_KEY();
    static const std::string& WINDFALL_KEY();
    static const std::string& WINDFALL_SECRET();
    static const std::string& policyLink();
    static const std::string& termsUseLink();
    static const std::string& contactEmail();
    // The store's app-details address; the app's page is it followed by packName.
    static const std::string& storeDetailsLink();
    static const std::string& packName();
    // packName followed by ".test".
    static const std::string& testPackName();
    static const std::string& APP_ID();

    // Reads the settings again (after the environment or the file changed).
    static void Reload();
};

} // namespace quokka::core
