#pragma once
// One round of the statistics queue as the game runs it: the queue file read back, a record
// queued, then `passes` schedules, each posting what is due (every post confirmed) and waiting
// for the file's write to end.
#include <chrono>
#include <string>
#include <thread>

#include "gamesdk/PostScheduler.h"

namespace quokka::fuzz {

inline void PostRound(int passes) {
    gamesdk::PostScheduler scheduler(nullptr);
    scheduler.SetPoster(
        [](const std::string& body, gamesdk::PostScheduler::PostCallback done) { done(body); });
    for (int n = 0; n < 20000 && !scheduler.IsRead(); ++n)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    scheduler.SchedulePostData("[{\"pn\":4}]");
    for (int pass = 0; pass < passes; ++pass) {
        scheduler.DoSchedule();
        for (int n = 0; n < 20000 && scheduler.IsWriting(); ++n)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    scheduler.CloseFileStream();
}

} // namespace quokka::fuzz
