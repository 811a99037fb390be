// Configuration documents: the server's answer text, and the cached copy read
// back from "ServerConfigs/<name>" (both as a fresh copy and as the fallback).
#include "engine/base/Clock.h"
#include "engine/store/PlayerPrefs.h"
#include "fuzz/FuzzSupport.h"
#include "remote/ServerConfigManager.h"

using namespace quokka;
namespace fs = std::filesystem;
using remote::ServerConfigManager;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& home = fuzz::Home();
    static bool opened = engine::PlayerPrefs::Open((home / "prefs.sqlite").string());
    (void)opened;
    std::string text = fuzz::Text(data, size);
    if (auto v = ServerConfigManager::ParseText(text)) v->dump();
    fuzz::WriteFile(fs::path(ServerConfigManager::sSaveDirectory()) / "fuzz_config", text);
    engine::PlayerPrefs::SetString(std::string(ServerConfigManager::kSaveTimePrefix) + "fuzz_config",
                                   std::to_string(engine::Clock::LocalNow().Ticks()));
    auto seen = [](const std::string&, const std::optional<std::string>&, const nlohmann::json* value) {
        if (value) value->dump();
    };
    ServerConfigManager::Instance().FetchCachedConfig("fuzz_config", seen);
    ServerConfigManager::Instance().FetchConfig("fuzz_config", seen);
    return 0;
}
