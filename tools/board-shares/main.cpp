// Drops balls on the game's board and reports where they went: the shares of holes,
// basket and catch-all, the longest time a ball stayed on the board, and any ball
// whose centre crossed the disc where it is solid. Used to compare board changes.
//
//   board-shares [--drops 1000] [--seed 1] [--interval 0.25]
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "board/BallObj.h"
#include "board/GameCtrl.h"
#include "core/DataMgr.h"
#include "core/GameMain.h"
#include "core/LogicCtrl.h"
#include "engine/base/Application.h"
#include "engine/base/Debug.h"
#include "engine/base/ParseNumber.h"
#include "engine/base/Random.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Time.h"
#include "engine/store/PlayerPrefs.h"
#include "scenes/GameScene.h"
#include "support/BoardStage.h"
#include "wallet/LocalWindfall.h"

using namespace quokka;
using namespace quokka::engine;

namespace {

// The board's disc, in its own frame (see GameScene).
constexpr float kDiscRadius = 3.0f, kOpening = 0.35f, kHoleRing = 2.355f, kHoleRadius = 0.28f;
constexpr float kBeginSita = -60.5f, kThickness = 0.1f, kBallRadius = 0.1f;

// Distance of a point of the disc's plane inside the solid part (negative outside it).
float SolidDepth(float x, float z) {
    float rho = std::hypot(x, z);
    float d = std::min(kDiscRadius - rho, rho - kOpening);
    for (int i = 0; i < 18; ++i) {
        float a = (kBeginSita + 20.0f * i) * kDeg2Rad;
        d = std::min(d, std::hypot(x - kHoleRing * std::sin(a), z - kHoleRing * std::cos(a)) - kHoleRadius);
    }
    return d;
}

void StartGame(unsigned seed) {
    bench::StartBoardStage(
        std::filesystem::temp_directory_path() / ("quokka-board-shares-" + std::to_string(::getpid())), seed);
}

struct Tracked {
    Ref<SceneObject> ball;
    int index = 0;
    Vec3 from;
    double since = 0;
    Vec3 last;
    float crossedAt = -1; // distance from the axis where the centre went below the disc
};

} // namespace

int main(int argc, char** argv) {
    int drops = 1000;
    unsigned seed = 1;
    double interval = 0.25;
    bool trace = false;
    // An option's value, or nothing when the option is another or its value is no number.
    auto value = [&](int i, const char* name, auto& out) {
        if (std::strcmp(argv[i], name) != 0) return false;
        auto v = ParseNumber<std::remove_reference_t<decltype(out)>>(argv[i + 1]);
        if (v) out = *v;
        return v.has_value();
    };
    for (int i = 1; i < argc; i += 2) {
        if (!std::strcmp(argv[i], "--trace")) {
            trace = true;
            --i;
        } else if (i + 1 >= argc)
            i = argc;
        else if (!value(i, "--drops", drops) && !value(i, "--seed", seed) &&
                 !value(i, "--interval", interval)) {
            std::fprintf(stderr, "usage: board-shares [--drops N] [--seed S] [--interval SECONDS]\n");
            return 1;
        }
    }
    StartGame(seed);
    auto* game = board::GameCtrl::sInstance;
    SceneObject* disc = SceneObject::Find("Disc");
    if (!game || !disc) {
        std::fprintf(stderr, "board-shares: the game scene has no board\n");
        bench::EndBoardStage();
        return 1;
    }

    // The game's log lines go to stderr.
    if (!std::freopen("/dev/null", "w", stderr)) {
        bench::EndBoardStage();
        return 1;
    }

    int dropped = 0, holes = 0, basket = 0, gone = 0, throughDisc = 0, over6 = 0;
    double longest = 0, totalSeconds = 0;
    Vec3 longestAt;
    // The balls dropped here (slot wins pop more, which are not counted).
    std::vector<Tracked> mine;
    double next = Time::SinceStart(), end = -1;
    while (end < 0 || Time::SinceStart() < end) {
        double now = Time::SinceStart();
        if (dropped < drops && now >= next) {
            core::LogicCtrl::sInstance->curStepCount = 50;
            game->DoDropBall();
            SceneObject* b = game->ballList.back().get();
            Vec3 at = disc->transform().InverseTransformPoint(b->transform().position());
            mine.push_back({b, dropped, at, now, at});
            ++dropped;
            next += interval;
            if (dropped == drops) end = now + 8.0;
        }
        Engine::Frame(1.0f / 60);
        now = Time::SinceStart();

        std::unordered_set<const SceneObject*> onBoard;
        for (auto& ref : game->ballList)
            onBoard.insert(ref.get());
        for (auto it = mine.begin(); it != mine.end();) {
            SceneObject* b = it->ball.get();
            if (b && onBoard.count(b)) {
                Vec3 local = disc->transform().InverseTransformPoint(b->transform().position());
                // The centre went from above the disc's middle to below it over solid disc.
                float mid = -kThickness * 0.5f;
                if (it->last.y > mid && local.y <= mid) {
                    float f = (it->last.y - mid) / (it->last.y - local.y);
                    Vec3 at = it->last + (local - it->last) * f;
                    if (SolidDepth(at.x, at.z) > kBallRadius * 0.5f) ++throughDisc;
                    if (it->crossedAt < 0) it->crossedAt = std::hypot(at.x, at.z);
                }
                it->last = local;
                ++it;
                continue;
            }
            // Collected: the basket destroys at once, a hole marks the ball and keeps it
            // for two seconds, the catch-all neither marks it nor destroys it at once.
            auto* obj = b ? b->GetComponent<board::BallObj>() : nullptr;
            char outcome;
            if (!b || (obj && obj->IsGetBallReward() && std::hypot(it->last.x, it->last.z) < 1.0f))
                ++basket, outcome = 'b';
            else if (obj && obj->IsGetBallReward())
                ++holes, outcome = 'h';
            else
                ++gone, outcome = 'c';
            if (trace) std::printf("%d %c %.2f %.2f\n", it->index, outcome, it->crossedAt, now - it->since);
            if (now - it->since > longest) {
                longest = now - it->since;
                longestAt = it->last;
            }
            if (now - it->since > 6.0) ++over6;
            totalSeconds += now - it->since;
            it = mine.erase(it);
        }
    }
    int left = static_cast<int>(mine.size());
    for (auto& t : mine)
        longest = std::max(longest, Time::SinceStart() - t.since);
    auto pct = [&](int n) { return dropped ? 100.0 * n / dropped : 0.0; };
    std::printf("{\"drops\":%d,\"seed\":%u,\"holes\":%.1f,\"basket\":%.1f,\"catchAll\":%.1f,\"left\":%d,"
                "\"longestSeconds\":%.2f,\"longestLastAt\":[%.2f,%.2f,%.2f],\"over6s\":%d,\"meanSeconds\":%."
                "2f,\"throughDisc\":%d}\n",
                dropped, seed, pct(holes), pct(basket), pct(gone), left, longest, longestAt.x, longestAt.y,
                longestAt.z, over6, dropped ? totalSeconds / dropped : 0.0, throughDisc);
    bench::EndBoardStage();
    return 0;
}
