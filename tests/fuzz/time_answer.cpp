// Answers of the two time services, taken as the game takes them: parsed, limited by
// the stored latest time and turned into the game's UTC time.
#include "engine/store/PlayerPrefs.h"
#include "fuzz/FuzzSupport.h"
#include "remote/DateTimeManager.h"

using namespace quokka;
using remote::DateTimeManager;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& home = fuzz::Home();
    static bool opened = [&] {
        DateTimeManager::SERVER_ENABLE = false;
        return engine::PlayerPrefs::Open((home / "prefs.sqlite").string());
    }();
    (void)opened;
    std::string text = fuzz::Text(data, size);
    for (int64_t t : {DateTimeManager::ParseWorldTimeApi(text), DateTimeManager::ParseWorldClockApi(text)}) {
        if (t <= 0) continue;
        engine::PlayerPrefs::DeleteKey(DateTimeManager::kLastUtcTimeKey);
        DateTimeManager::Reset();
        auto& clock = DateTimeManager::Instance();
        clock.mUnixTime = 0;
        clock.OnTimeFetched(t);
        clock.GetUniversalTime().ToString();
        clock.GetUtcSeconds();
    }
    DateTimeManager::Reset();
    return 0;
}
