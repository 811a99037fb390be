// The statistics queue file ("post_datas.txt") read back at start-up, then one
// round of posting (every post confirmed) and a new record queued.
#include <chrono>
#include <thread>

#include "engine/store/PlayerPrefs.h"
#include "fuzz/FuzzSupport.h"
#include "gamesdk/PostScheduler.h"

using namespace quokka;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& home = fuzz::Home();
    static bool opened = engine::PlayerPrefs::Open((home / "prefs.sqlite").string());
    (void)opened;
    engine::PlayerPrefs::DeleteAll();
    fuzz::WriteFile(home / "post_datas.txt", fuzz::Text(data, size));
    {
        gamesdk::PostScheduler scheduler(nullptr);
        scheduler.SetPoster(
            [](const std::string& body, gamesdk::PostScheduler::PostCallback done) { done(body); });
        for (int n = 0; n < 20000 && !scheduler.IsRead(); ++n)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        scheduler.SchedulePostData("[{\"pn\":4}]");
        for (int pass = 0; pass < 4; ++pass) {
            scheduler.DoSchedule();
            for (int n = 0; n < 20000 && scheduler.IsWriting(); ++n)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        scheduler.CloseFileStream();
    }
    return 0;
}
