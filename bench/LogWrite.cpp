#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "foundation/Log.h"
#include "foundation/RecyclerFile.h"

using quokka::foundation::Log;
using quokka::foundation::RecyclerFile;

namespace {

struct LogDir {
    LogDir() {
        dir = std::filesystem::temp_directory_path() / ("quokka-bench-log-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        quokka::engine::Application::SetPersistentDataPath(dir.string());
        quokka::engine::Debug::SetEnabled(false);
    }
    ~LogDir() {
        RecyclerFile::CloseAll();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

// One leveled line into a ring file that has wrapped, so every write also
// places the end marker and blanks the rest of an old line.
void BM_LogLineIntoWrappedRing(benchmark::State& state) {
    LogDir env;
    auto log = Log::GetLog("bench.txt", 64 * 1024);
    log->outputOption = Log::File;
    for (int i = 0; i < 4000; ++i)
        log->i("warm-up line", i);
    int n = 0;
    for (auto _ : state)
        log->i("ball dropped at", n++, "with ratio", 3.5f);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLineIntoWrappedRing);

void BM_ConsoleTrace(benchmark::State& state) {
    LogDir env;
    for (auto _ : state)
        Log::printc("rewardCollectList", 42);
}
BENCHMARK(BM_ConsoleTrace);

} // namespace

BENCHMARK_MAIN();
