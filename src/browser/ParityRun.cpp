#include "browser/ParityRun.h"

#include <emscripten.h>

#include <cstring>

#include "engine/base/Debug.h"
#include "engine/store/PlayerPrefs.h"
#include "run/RunObserver.h"
#include "run/ScriptedPlayer.h"
#include "session/Session.h"

namespace quokka::browser {
namespace {
// The player's seed, mixed from the run's seed as `quokka run` mixes it for its first launch.
uint64_t Mix(uint64_t seed, uint64_t launch, uint64_t salt) {
    uint64_t z = seed + 0x9e3779b97f4a7c15ULL * (launch * 2 + salt + 1);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
} // namespace

std::string ParityRun::Play(uint64_t seed, double seconds, int64_t startTicks, const std::string& dataDir) {
    engine::Debug::SetSink(engine::Debug::Discard);
    session::SessionOptions options;
    options.seed = seed;
    options.gameSeconds = seconds;
    options.dataDir = dataDir;
    options.reachable = false;
    options.startTicks = startTicks;
    const double frameSeconds = static_cast<double>(1.0f / static_cast<float>(options.fps));
    run::RunObserver observer;
    int64_t frames = 0;
    double played = 0;
    {
        session::Session session(options);
        std::string error;
        if (!session.Open(error)) return {};
        observer.BeforeStart();
        session.Start();
        run::ScriptedPlayer player(Mix(seed, 0, 1));
        while (session.Elapsed() < seconds - 1e-9 && session.Failure().empty()) {
            session.Frame();
            player.Frame(session.Elapsed());
            observer.Frame(frameSeconds);
            ++frames;
            played += frameSeconds;
        }
        // As the native run: the game runs on a little for the statistics queued at the end.
        for (double drain = 0; drain < 20 && observer.StatsPending() > 0; drain += frameSeconds) {
            session.Frame();
            observer.Frame(0);
            ++frames;
        }
        observer.EndSession(player);
        session.Close();
    }
    return observer.Finish(played, frames, 0).Json();
}

} // namespace quokka::browser

// A new install in `dataDir` played for `seconds` of game time from `startTicks` (local device
// ticks); the summary's JSON (the caller frees it).
extern "C" EMSCRIPTEN_KEEPALIVE char* quokka_parity_run(double seed, double seconds, double startTicks,
                                                        const char* dataDir) {
    const std::string json = quokka::browser::ParityRun::Play(static_cast<uint64_t>(seed), seconds,
                                                              static_cast<int64_t>(startTicks), dataDir);
    return strdup(json.c_str());
}
