// The statistics queue file ("post_datas.txt") read back at start-up, then one
// round of posting (every post confirmed) and a new record queued.
#include "engine/store/PlayerPrefs.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/PostRound.h"

using namespace quokka;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& home = fuzz::Home();
    static bool opened = engine::PlayerPrefs::Open((home / "prefs.sqlite").string());
    (void)opened;
    engine::PlayerPrefs::DeleteAll();
    fuzz::WriteFile(home / "post_datas.txt", fuzz::Text(data, size));
    fuzz::PostRound(4);
    return 0;
}
