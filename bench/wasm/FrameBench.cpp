// The board benchmark's frame with balls (bench/board.cpp, BM_FrameWithBalls), built into the
// browser build's own benchmark module: bench/web-wasm.mjs runs both and gives the ratio.
#include <emscripten.h>

#include "board/GameCtrl.h"
#include "engine/scene/Engine.h"
#include "support/BoardStage.h"

using namespace quokka;

// Mean microseconds of one frame with `balls` on the board, over `frames` frames (the board is
// topped up outside the timing as balls leave, as the native benchmark does).
extern "C" EMSCRIPTEN_KEEPALIVE double quokka_bench_frame(int balls, int frames) {
    bench::StartBoardStage("/tmp/quokka-bench-board", 7);
    bench::FillBoard(balls);
    for (int i = 0; i < 30; ++i)
        engine::Engine::Frame(1.0f / 60);
    double total = 0;
    for (int i = 0; i < frames; ++i) {
        bench::FillBoard(balls);
        const double t0 = emscripten_get_now();
        engine::Engine::Frame(1.0f / 60);
        total += emscripten_get_now() - t0;
    }
    bench::EndBoardStage();
    return total * 1000 / frames;
}
