// Statistics records scheduled, numbered and written through the queue file per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <thread>

#include "engine/base/Application.h"
#include "engine/base/Debug.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/Log.h"
#include "gamesdk/PostScheduler.h"

using namespace quokka;

static void BM_ScheduleAndWrite(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / ("quokka-bench-stats-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::Application::SetPersistentDataPath(dir.string());
    engine::PlayerPrefs::Open((dir / "prefs.sqlite").string());
    // Both logs are switched off so that their output does not count as queue work. Debug is
    // switched on again at the end.
    foundation::Log::sDefaultFile().outputOption = foundation::Log::None;
    engine::Debug::SetEnabled(false);

    const std::string body =
        R"([{"pn":4,"ct":"2026-07-01 18:00:00","pi":"com.quokka.spinner",)"
        R"("ui":"4c2ad1c152d864213d44eb5078535afb","ai":"unavailable","at":"1","sm":"cn",)"
        R"("vc":"1","vn":"1.0.0","ch":1,"op":"push_slot","oj":"3","ac":"","et":"","sr":"1",)"
        R"("tb":"1","mk":"","ob":""}])";
    const int perIteration = static_cast<int>(state.range(0));
    gamesdk::PostScheduler scheduler(nullptr);
    // The server confirms at once; the queue's own work is what is measured.
    scheduler.SetPoster([](const std::string& data, gamesdk::PostScheduler::PostCallback cb) { cb(data); });
    // Waits until the scheduler reports its reading as done, so that this start-up work falls
    // outside the timed loop.
    while (!scheduler.IsRead())
        std::this_thread::yield();
    for (auto _ : state) {
        for (int i = 0; i < perIteration; ++i)
            scheduler.SchedulePostData(body);
        // Drains the queue within the same iteration. Both conditions are needed: the scheduler
        // may be idle while records still wait, or busy with the last one after the queue has
        // emptied.
        while (!scheduler.IsIdle() || !scheduler.mPostQueue.empty()) {
            scheduler.DoSchedule();
            engine::PlayerPrefs::CommitFrame();
            // Waiting here puts the file write into the measured time and lets the next DoSchedule
            // begin with no write under way.
            while (scheduler.IsWriting())
                std::this_thread::yield();
        }
    }
    // Reports records, not batches: 50 iterations of 100 count as 5000.
    state.SetItemsProcessed(state.iterations() * perIteration);
    // The queue file and the store are closed before their directory is deleted.
    scheduler.CloseFileStream();
    engine::Debug::SetEnabled(true);
    engine::PlayerPrefs::Close();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ScheduleAndWrite)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
