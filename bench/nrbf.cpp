/*
 * Times the round trip of a saved ball table: a dictionary written as NRBF bytes and wrapped in
 * Base64, then the way back. Both benchmarks build their input with the same helper before the
 * loop, so only the conversion is timed.
 */
#include <benchmark/benchmark.h>

#include <cstdio>

#include "board/SaveManager.h"
#include "platform/Base64.h"
#include "platform/Nrbf.h"
#include "platform/StringDictionary.h"

using namespace quokka::platform;

namespace {

// The class the board stores its balls as.
const NrbfClass& kBall = quokka::board::SaveManager::BallDataClass();

NrbfDictionary Balls(int count) {
    StringDictionary<NrbfObject> d;
    for (int n = 0; n < count; ++n) {
        char id[40];
        // The unsigned product wraps and scatters the leading digits: n = 1 gives 9e3779b1, n = 2
        // gives 3c6ef362. The id has 36 characters, so it fits the buffer with its terminator.
        std::snprintf(id, sizeof id, "%08x-0000-4000-8000-%012x", n * 2654435761u, n);
        d.TryAdd(id, NrbfObject{n * 0.1f, 2.0f, -n * 0.2f, 0.0f, 0.7071f, 0.0f, 0.7071f, std::string(id),
                                int32_t{n % 4}, int32_t{0}});
    }
    // Version and hash size are read after the inserts, so they describe the filled table.
    NrbfDictionary out{d.Version(), d.HashSize(), {}};
    for (auto [key, value] : d)
        out.pairs.push_back({key, value});
    return out;
}

void EncodeBalls(benchmark::State& state) {
    NrbfDictionary dict = Balls(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string text = Base64::Encode(Nrbf::WriteDictionary(kBall, dict));
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void DecodeBalls(benchmark::State& state) {
    std::string text = Base64::Encode(Nrbf::WriteDictionary(kBall, Balls(static_cast<int>(state.range(0)))));
    for (auto _ : state) {
        auto bytes = Base64::Decode(text);
        auto result = Nrbf::ReadDictionary(*bytes, kBall);
        if (!result.Ok()) state.SkipWithError(result.error.c_str());
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Length of the Base64 text, not of the decoded bytes.
    state.counters["bytes"] = static_cast<double>(text.size());
}

} // namespace

BENCHMARK(EncodeBalls)->Arg(500);
BENCHMARK(DecodeBalls)->Arg(500);
BENCHMARK_MAIN();
