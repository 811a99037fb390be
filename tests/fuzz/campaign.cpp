// A campaign file (the install's attribution data), read as the attribution stand-in
// reads it and then judged organic or not as the statistics client judges it.
#include "fuzz/FuzzSupport.h"
#include "gamesdk/GameSdkManager.h"
#include "platform/AppsFlyer.h"

using namespace quokka;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& home = fuzz::Home();
    static const fs::path file = home / "campaign.json";
    fuzz::WriteFile(file, fuzz::Text(data, size));
    platform::AppsFlyer::SetCampaignFile(file.string());
    std::string conversion, error;
    if (!platform::AppsFlyer::ConversionData(conversion, error)) return 0;
    // Only pure functions of the data are used: the manager is never started.
    static gamesdk::GameSdkManager judge;
    judge.IsOrganicUser(conversion);
    return 0;
}
