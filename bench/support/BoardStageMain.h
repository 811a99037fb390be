#pragma once
// The main of a benchmark program that plays on the board stage: the stage's scratch
// directory goes when the benchmarks are done.
#include <benchmark/benchmark.h>

#include "support/BoardStage.h"

inline int RunOnBoardStage(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    quokka::bench::EndBoardStage();
    return 0;
}
