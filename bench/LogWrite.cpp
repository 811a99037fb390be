// Lines written per second into the ring log, against the floor of one positioned
// write of the same bytes per line, measured in the same run.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/base/Application.h"
#include "engine/base/Debug.h"
#include "foundation/Log.h"
#include "foundation/RecyclerFile.h"

using quokka::engine::Debug;
using quokka::foundation::Log;
using quokka::foundation::RecyclerFile;

namespace {

struct LogDir {
    LogDir() {
        dir = std::filesystem::temp_directory_path() / ("quokka-bench-log-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "Log");
        quokka::engine::Application::SetPersistentDataPath(dir.string());
        Debug::SetEnabled(false);
    }
    ~LogDir() {
        RecyclerFile::CloseAll();
        Debug::SetSink({});
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The floor: one pwrite per line of the same length into a file of the ring's size.
double FloorSeconds(const std::filesystem::path& path, size_t lineBytes, int lines, int64_t capacity) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    std::string line(lineBytes, 'x');
    int64_t at = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < lines; ++i) {
        if (::pwrite(fd, line.data(), line.size(), at) < 0) break;
        at += static_cast<int64_t>(line.size());
        if (at >= capacity) at = 0;
    }
    double s = Seconds(start);
    ::close(fd);
    return s;
}

// One leveled line into a ring that has wrapped (every write places the end marker and
// blanks the rest of an old line), with the console discarded as in a quiet run; then
// the same into a foreign file without item ends. Counters: lines per second and the
// ratio to the floor.
void BM_LogWrite(benchmark::State& state) {
    LogDir env;
    Debug::SetSink(Debug::Discard);
    const bool foreign = state.range(0) == 1;
    if (foreign) {
        std::ofstream(env.dir / "Log" / "bench.txt", std::ios::binary) << std::string(10 * 1024 * 1024, 'x');
    }
    auto log = Log::GetLog("bench.txt", RecyclerFile::DEFAULT_CAPACITY);
    log->outputOption = Log::FileAndConsole;
    for (int i = 0; i < 5000; ++i)
        log->i("warm-up line", i);
    const int perIteration = 20000;
    double logSeconds = 0, floorSeconds = 0;
    int64_t lines = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < perIteration; ++i)
            log->i("ball dropped at", i, "with ratio", 3.5f);
        logSeconds += Seconds(start);
        floorSeconds += FloorSeconds(env.dir / "floor.txt", 45, perIteration, RecyclerFile::DEFAULT_CAPACITY);
        lines += perIteration;
    }
    state.counters["lines_per_s"] = static_cast<double>(lines) / logSeconds;
    state.counters["x_floor"] = logSeconds / floorSeconds;
}
BENCHMARK(BM_LogWrite)->ArgName("foreign")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A development trace with nobody listening costs next to nothing.
void BM_ConsoleTrace(benchmark::State& state) {
    LogDir env;
    if (state.range(0) == 0)
        Debug::SetSink(Debug::Discard);
    else
        Debug::SetSink([](Debug::Level, std::string_view) {});
    for (auto _ : state)
        Log::printc("rewardCollectList", 42);
}
BENCHMARK(BM_ConsoleTrace)->ArgName("listening")->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
