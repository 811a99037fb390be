// The deployment's settings files: the statistics client's ("gamesdk_settings.json",
// every number it reads) and the game's own ("GlobalConfig" section).
#include <cstdlib>
#include <stdexcept>

#include "core/GlobalConfig.h"
#include "fuzz/FuzzSupport.h"
#include "gamesdk/GameSdkConfig.h"
#include "gamesdk/GameSdkManagerBase.h"

using namespace quokka;
namespace fs = std::filesystem;

// Feeds the same bytes to both settings readers through one file that is rewritten for each input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& home = fuzz::Home();
    // Runs once, and after Home(), whose first call unsets both variables. The path stays the
    // same, so later inputs only replace the file's content.
    static const fs::path file = [&] {
        fs::path f = home / "settings.json";
        ::setenv("QUOKKA_GAMESDK_SETTINGS", f.c_str(), 1);
        ::setenv("QUOKKA_SETTINGS", f.c_str(), 1);
        return f;
    }();
    fuzz::WriteFile(file, fuzz::Text(data, size));
    auto config = gamesdk::GameSdkConfig::Load();
    for (const char* key : {"postTimeout", "googleAdIdTimeout", "multipleDataLimit"})
        gamesdk::GameSdkManagerBase::ConfigInt(config, key, 1);
    config.dump();
    // Reloads for each input, as one process handles many.
    core::GlobalConfig::Reload();
    core::GlobalConfig::packName();
    return 0;
}
