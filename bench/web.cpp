#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "board/GameCtrl.h"
#include "core/LogicCtrl.h"
#include "engine/base/Application.h"
#include "engine/base/Debug.h"
#include "engine/base/Random.h"
#include "engine/scene/Engine.h"
#include "engine/store/PlayerPrefs.h"
#include "scenes/GameScene.h"
#include "support/BoardStage.h"
#include "support/BoardStageMain.h"
#include "view/WidgetView.h"
#include "wallet/LocalWindfall.h"
#include "web/SceneStream.h"
#include "web/WebServer.h"

using namespace quokka;
using namespace quokka::engine;

namespace {

// The game scene over small hand-made progress tables and a fresh store.
void StartGame() {
    bench::StartBoardStage(
        std::filesystem::temp_directory_path() / ("quokka-bench-web-" + std::to_string(::getpid())), 7);
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A frame of the game with n balls on the board, and what streaming it to a watching
// page adds on the game's main thread (the widget view, the widget trees, the board's
// state, the hand-over to the server). Both are timed in the same iterations, so the
// share is a ratio of one run. The board's text, written on the server's threads, is
// timed apart, and its bytes give the stream's bandwidth at 60 frames a second.
// With QUOKKA_BENCH_FRAMES=<file>, the board states are also written there, one a line
// (the page's benchmark replays them).
void BM_StreamShare(benchmark::State& state) {
    StartGame();
    auto* game = board::GameCtrl::sInstance;
    const int n = static_cast<int>(state.range(0));
    bench::FillBoard(n);
    for (int i = 0; i < 60; ++i)
        Engine::Frame(1.0f / 60);
    web::WebServer::Options options;
    std::string error;
    web::ServeAddress::Resolve("127.0.0.1", options.address, error);
    options.port = 0;
    options.webRoot = web::WebServer::PageRoot();
    web::WebServer server(options);
    if (!server.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // A watcher, as a page's socket would be: the server writes the board for it.
    namespace asio = boost::asio;
    namespace websocket = boost::beast::websocket;
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> streamed{0};
    double writeTime = 0;
    asio::io_context io;
    websocket::stream<asio::ip::tcp::socket> page(io);
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    page.next_layer().connect(
        {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server.Port())});
    page.set_option(websocket::stream_base::decorator([host](websocket::request_type& req) {
        req.set(boost::beast::http::field::origin, "http://" + host);
    }));
    page.handshake(host, "/api/ws?k=" + server.Token());
    std::thread watcher([&] {
        boost::beast::flat_buffer buf;
        boost::system::error_code ec;
        while (!stop) {
            page.read(buf, ec);
            if (ec) return;
            streamed += buf.size();
            buf.consume(buf.size());
        }
    });
    while (!server.HasWatchers())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    web::SceneStream stream;
    std::ofstream record;
    if (const char* file = std::getenv("QUOKKA_BENCH_FRAMES")) record.open(file);
    double frameTime = 0, streamTime = 0, gameTime = 1;
    int64_t frames = 0;
    using clock = std::chrono::steady_clock;
    for (auto _ : state) {
        state.PauseTiming();
        bench::FillBoard(n);
        if (record.is_open() && frames < 600)
            record << web::SceneStream::BoardJson(stream.CaptureBoard(gameTime)) << '\n';
        {
            auto w0 = clock::now();
            benchmark::DoNotOptimize(web::SceneStream::BoardJson(stream.CaptureBoard(gameTime)));
            writeTime += Seconds(clock::now() - w0);
        }
        state.ResumeTiming();
        auto t0 = clock::now();
        Engine::Frame(1.0f / 60);
        auto t1 = clock::now();
        stream.Pump(server, gameTime += 1.0 / 60, false);
        auto t2 = clock::now();
        frameTime += Seconds(t1 - t0);
        streamTime += Seconds(t2 - t1);
        ++frames;
        // Real time for the watcher to take its frame, as at 60 frames a second.
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        state.ResumeTiming();
    }
    uint64_t bytes = server.BytesStreamed();
    stop = true;
    server.Stop();
    watcher.join();
    const double f = static_cast<double>(frames);
    state.counters["balls"] = game->BallCount();
    state.counters["frame_us"] = frameTime / f * 1e6;
    state.counters["stream_us"] = streamTime / f * 1e6;
    state.counters["stream_share"] = streamTime / frameTime;
    state.counters["board_write_us"] = writeTime / f * 1e6;
    state.counters["stream_KB_per_s"] = static_cast<double>(bytes) / f * 60 / 1024;
}
BENCHMARK(BM_StreamShare)->Arg(200)->Unit(benchmark::kMicrosecond)->Iterations(600);

} // namespace

int main(int argc, char** argv) {
    return RunOnBoardStage(argc, argv);
}
