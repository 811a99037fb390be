// The headless session as `quokka run` plays it (scripted player, seed 7, a fresh data
// directory): game seconds per wall second, and the bytes the preference store writes
// to its files per game hour, counted by an SQLite file layer under the store, and its
// time against the physics floor of its own ball counts, frame by frame.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "PhysicsFloor.h"
#include "engine/base/Debug.h"
#include "engine/physics/PhysicsWorld.h"
#include "run/ScriptedPlayer.h"
#include "session/Session.h"

using namespace quokka;

namespace {

// Passes everything to the default file layer and counts what is written.
std::atomic<int64_t> gWritten{0};
// The file layer that does the real work. It is null until InstallCountingFiles has run, and so
// also tells whether that has happened.
sqlite3_vfs* gBase = nullptr;

// SQLite knows only the sqlite3_file at the front, so base must stay the first member for the cast
// in Real to hold. real points into the same allocation, just behind this struct, and is not freed
// separately.
struct CountingFile {
    sqlite3_file base;
    sqlite3_file* real;
};
sqlite3_file* Real(sqlite3_file* f) {
    return reinterpret_cast<CountingFile*>(f)->real;
}

// If the layer below has no methods set, there is no open file to close and the result is OK.
int Close(sqlite3_file* f) {
    int rc = Real(f)->pMethods ? Real(f)->pMethods->xClose(Real(f)) : SQLITE_OK;
    return rc;
}
int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
    return Real(f)->pMethods->xRead(Real(f), p, n, o);
}
// Adds the size asked for before passing the write on, whatever the result. A page written twice
// counts twice, and the database and its log both count when opened through this layer.
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    gWritten += n;
    return Real(f)->pMethods->xWrite(Real(f), p, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int l) {
    return Real(f)->pMethods->xLock(Real(f), l);
}
int Unlock(sqlite3_file* f, int l) {
    return Real(f)->pMethods->xUnlock(Real(f), l);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) {
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int DeviceCharacteristics(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
// Shared memory is mapped by the layer below, so changes made through it do not pass Write and are
// not counted.
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
    Real(f)->pMethods->xShmBarrier(Real(f));
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}
// No memory-mapped reads: every page goes through Read and Write.
int Fetch(sqlite3_file*, sqlite3_int64, int, void** out) {
    *out = nullptr;
    return SQLITE_OK;
}
// Fetch hands out no pointer, so there is nothing to release.
int Unfetch(sqlite3_file*, sqlite3_int64, void*) {
    return SQLITE_OK;
}

// Filled by position, so the order must follow SQLite's struct. Version 3 tells SQLite that the
// shared-memory calls and the Fetch pair are present.
const sqlite3_io_methods kMethods = {3,
                                     Close,
                                     Read,
                                     Write,
                                     Truncate,
                                     Sync,
                                     FileSize,
                                     Lock,
                                     Unlock,
                                     CheckReservedLock,
                                     FileControl,
                                     SectorSize,
                                     DeviceCharacteristics,
                                     ShmMap,
                                     ShmLock,
                                     ShmBarrier,
                                     ShmUnmap,
                                     Fetch,
                                     Unfetch};

// SQLite allocates szOsFile bytes for f. The wrapper takes the front and the real file starts
// right after it: with 8-byte pointers the wrapper is 16 bytes, so real lies at offset 16.
int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<CountingFile*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    // SQLite calls xClose on a file only when its methods are set, so they stay null until the
    // open below has succeeded.
    file->base.pMethods = nullptr;
    int rc = gBase->xOpen(gBase, name, file->real, flags, outFlags);
    if (rc == SQLITE_OK) file->base.pMethods = &kMethods;
    (void)vfs;
    return rc;
}

sqlite3_vfs gCounting;

// Must run before the store opens its database, since a connection keeps the layer it was opened
// with. Later calls return at once, which keeps gBase from being set to the counting layer itself.
void InstallCountingFiles() {
    if (gBase) return;
    gBase = sqlite3_vfs_find(nullptr);
    // Starts as a full copy, so deleting, locating and the other calls outside a file behave as in
    // the default layer.
    gCounting = *gBase;
    gCounting.zName = "counting";
    // Room for the wrapper and the real file behind it, as Open lays them out.
    gCounting.szOsFile = static_cast<int>(sizeof(CountingFile)) + gBase->szOsFile;
    gCounting.xOpen = Open;
    // The 1 makes this the default layer, so code that opens a database without naming one gets
    // it.
    sqlite3_vfs_register(&gCounting, 1);
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Counts the bodies that physics itself moves. Bullet's non-static list still holds kinematic
// bodies, so they are filtered out: a kinematic disc and 12 balls give 12. Without a world the
// count is 0.
int MovingBodies() {
    auto* world = engine::PhysicsWorld::Instance();
    if (!world) return 0;
    int n = 0;
    const btAlignedObjectArray<btRigidBody*>& bodies = world->world().getNonStaticRigidBodies();
    for (int i = 0; i < bodies.size(); ++i)
        n += bodies[i]->isStaticOrKinematicObject() ? 0 : 1;
    return n;
}

// Each iteration plays one whole session from start to close; the totals add up over the
// iterations and become ratios at the end.
void BM_HeadlessRun(benchmark::State& state) {
    InstallCountingFiles();
    const double gameSeconds = static_cast<double>(state.range(0));
    double game = 0, wall = 0, floorWall = 0, physics = 0;
    int64_t written = 0;
    for (auto _ : state) {
        auto dir =
            std::filesystem::temp_directory_path() / ("quokka-bench-session-" + std::to_string(::getpid()));
        // Leftovers would change the starting state, and with it the game that seed 7 plays.
        std::filesystem::remove_all(dir);
        session::SessionOptions o;
        o.seed = 7;
        o.gameSeconds = gameSeconds;
        o.dataDir = dir.string();
        session::Session session(o);
        std::string error;
        if (!session.Open(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // Drops log messages, so that printing them is not timed. The sink is process-wide and is
        // put back after the session closes.
        engine::Debug::SetSink([](engine::Debug::Level, std::string_view) {});
        // Taken after Open and compared after Close: writes made while opening are left out, those
        // made while closing are counted.
        int64_t before = gWritten;
        auto t0 = std::chrono::steady_clock::now();
        session.Start();
        run::ScriptedPlayer player;
        wall += Seconds(t0);
        // After each frame, a step of the floor with as many spheres as the board had moving
        // bodies, timed apart: the run against the physics of its own ball counts.
        PhysicsFloor floor(0, 32);
        // The small slack absorbs rounding in the summed frame times; an elapsed time a hair below
        // 300 would otherwise cost an extra frame.
        while (session.Elapsed() < gameSeconds - 1e-9) {
            // SimulationSeconds is a running total, so the difference across the frame is that
            // frame's share.
            const double inBullet = engine::PhysicsWorld::Get().SimulationSeconds();
            t0 = std::chrono::steady_clock::now();
            session.Frame();
            player.Frame(session.Elapsed());
            wall += Seconds(t0);
            physics += engine::PhysicsWorld::Get().SimulationSeconds() - inBullet;
            // Resized before the clock starts, so that only the step counts towards the floor.
            floor.Resize(MovingBodies());
            t0 = std::chrono::steady_clock::now();
            floor.Step();
            floorWall += Seconds(t0);
        }
        game += session.Elapsed();
        session.Close();
        written += gWritten - before;
        engine::Debug::SetSink({});
        std::filesystem::remove_all(dir);
    }
    // 900 game seconds in 1.5 s of wall time give 600 here and 1.2 in of_500x. The zero checks
    // keep a division by zero out of the counters.
    state.counters["times_real_time"] = wall > 0 ? game / wall : 0;
    // 15,000,000 bytes over 900 game seconds are 15 MB * 3600 / 900 = 60 MB an hour, or 0.6 in
    // of_100MB.
    state.counters["store_MB_per_game_hour"] =
        game > 0 ? static_cast<double>(written) / 1e6 * 3600 / game : 0;
    // The goals: 500 times real time, within 1.5 times the floor, at most 100 MB a game hour.
    state.counters["of_500x"] = wall > 0 ? game / wall / 500 : 0;
    state.counters["of_floor"] = floorWall > 0 ? wall / floorWall : 0;
    // The run's own Bullet steps against the floor, and the whole frame against those steps.
    state.counters["physics_of_floor"] = floorWall > 0 ? physics / floorWall : 0;
    // Near 1 when the frame is almost wholly physics; the excess is the cost of everything else in
    // it.
    state.counters["of_own_physics"] = physics > 0 ? wall / physics : 0;
    state.counters["of_100MB"] = game > 0 ? static_cast<double>(written) / 1e6 * 3600 / game / 100 : 0;
}
// A fixed three iterations, since one is already a full session of 300 game seconds.
BENCHMARK(BM_HeadlessRun)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
