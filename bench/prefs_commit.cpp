// The end-of-frame preference commit of a few changed keys, against the floor of the same
// transaction through statements prepared once, on a second SQLite file in the same run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "engine/store/PlayerPrefs.h"

using quokka::engine::PlayerPrefs;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One connection with three statements that live as long as it does, so Commit pays for no SQL
// parsing.
struct Floor {
    explicit Floor(const std::string& path) {
        sqlite3_open(path.c_str(), &db);
        // In WAL mode with synchronous=NORMAL a commit appends to the log without a disk sync each
        // time, which sets how low this floor lies.
        sqlite3_exec(
            db,
            "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; CREATE TABLE IF NOT EXISTS "
            "prefs(key TEXT PRIMARY KEY, type INTEGER NOT NULL, ivalue INTEGER, fvalue REAL, svalue TEXT)",
            nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
        sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
        sqlite3_prepare_v2(
            db, "INSERT OR REPLACE INTO prefs(key, type, ivalue, fvalue, svalue) VALUES(?,?,?,?,?)", -1, &put,
            nullptr);
    }
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    ~Floor() {
        sqlite3_finalize(begin);
        sqlite3_finalize(commit);
        sqlite3_finalize(put);
        sqlite3_close(db);
    }
    void Commit(int keys, int value) {
        sqlite3_step(begin);
        sqlite3_reset(begin);
        for (int k = 0; k < keys; ++k) {
            std::string key = "key_" + std::to_string(k);
            // SQLITE_STATIC makes SQLite keep the pointer without copying, so key must live until
            // the step is done. Parameters 4 and 5 are left unbound and are stored as NULL.
            sqlite3_bind_text(put, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(put, 2, 0);
            sqlite3_bind_int(put, 3, value);
            sqlite3_step(put);
            sqlite3_reset(put);
        }
        sqlite3_step(commit);
        sqlite3_reset(commit);
    }
    sqlite3* db = nullptr;
    sqlite3_stmt *begin = nullptr, *commit = nullptr, *put = nullptr;
};

void BM_PrefsCommit(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / ("quokka-bench-prefs-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    PlayerPrefs::Open((dir / "prefs.sqlite").string());
    const int keys = static_cast<int>(state.range(0));
    {
        // The inner block ends the floor's connection before the directory is removed.
        Floor floor((dir / "floor.sqlite").string());
        double game = 0, raw = 0;
        int value = 0;
        for (auto _ : state) {
            // A new value each round makes every key a real change.
            ++value;
            auto start = std::chrono::steady_clock::now();
            for (int k = 0; k < keys; ++k)
                PlayerPrefs::SetInt("key_" + std::to_string(k), value);
            PlayerPrefs::CommitFrame();
            // The game's share covers the SetInt calls as well as the commit. The floor runs right
            // after it in the same iteration, so both meet similar disk conditions.
            game += Seconds(start);
            start = std::chrono::steady_clock::now();
            floor.Commit(keys, value);
            raw += Seconds(start);
        }
        // With 100 iterations, 0.02 s in the store and 0.01 s in the floor give 5000 commits per
        // second and an x_floor of 2.
        state.counters["commits_per_s"] = static_cast<double>(state.iterations()) / game;
        state.counters["x_floor"] = game / raw;
    }
    PlayerPrefs::Close();
    std::filesystem::remove_all(dir);
}
// Real time is used because waiting for the disk does not show up in CPU time.
BENCHMARK(BM_PrefsCommit)->ArgName("keys")->Arg(1)->Arg(5)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
