// The real program killed at random moments, and run on a full disk and a read-only
// store: what it stored before stays sound and whole.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "board/SaveManager.h"
#include "support/StatsClient.h"

using namespace quokka;
namespace fs = std::filesystem;

namespace {

struct Stored {
    bool sound = false;
    std::map<std::string, std::string> values; // every key, its value as text
    int Int(const std::string& key) const {
        auto it = values.find(key);
        return it == values.end() ? 0 : std::stoi(it->second);
    }
};

// Reads the store as another program would, without the game's own code.
Stored ReadStore(const fs::path& file) {
    Stored s;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return s;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    s.sound = st && sqlite3_step(st) == SQLITE_ROW &&
              std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
    sqlite3_finalize(st);
    sqlite3_prepare_v2(
        db, "SELECT key, CASE type WHEN 0 THEN ivalue WHEN 1 THEN fvalue ELSE svalue END FROM prefs", -1, &st,
        nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        s.values[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
            v ? std::string(v, static_cast<size_t>(sqlite3_column_bytes(st, 1))) : "";
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return s;
}

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Starts `quokka args...` with stdout dropped and stderr to a file.
pid_t Start(const std::vector<std::string>& args, const fs::path& errFile,
            const fs::path& outFile = "/dev/null") {
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        std::string bin = QUOKKA_BINARY;
        argv.push_back(bin.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        freopen(outFile.c_str(), "w", stdout);
        freopen(errFile.c_str(), "w", stderr);
        execv(bin.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class StoreFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quokka-storefault-" + std::to_string(::getpid()));
        Cleanup();
        fs::create_directories(dir);
        errFile = fs::temp_directory_path() / ("quokka-storefault-" + std::to_string(::getpid()) + ".err");
    }
    void TearDown() override {
        Cleanup();
        fs::remove(errFile);
    }
    void Cleanup() {
        for (auto& m : mounts)
            ::umount2(m.c_str(), MNT_DETACH);
        mounts.clear();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Mounts a small tmpfs on the data directory; false where mounting is not allowed.
    bool MountTmpfs(const std::string& size) {
        if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + size + ",mode=0755").c_str()) != 0)
            return false;
        mounts.push_back(dir.string());
        return true;
    }
    std::vector<std::string> RunArgs(double seconds, int seed) const {
        return {"run",    "--data-dir",        dir.string(), "--time", std::to_string(seconds),
                "--seed", std::to_string(seed)};
    }
    std::vector<std::string> ErrLines() const {
        std::vector<std::string> lines;
        std::istringstream in(Slurp(errFile));
        // The run's own notices, whose progress it continues and what its player does, are
        // not error lines.
        for (std::string l; std::getline(in, l);)
            if (!l.empty() && l.rfind("continuing the player in ", 0) != 0 &&
                l.rfind("the scripted player ", 0) != 0)
                lines.push_back(l);
        return lines;
    }
    fs::path dir, errFile;
    std::vector<std::string> mounts;
};

} // namespace

// Killed with SIGKILL at seeded random moments of start-up and play; after every kill the
// store is sound, no committed counter went back, the queue file holds every record
// counted and not confirmed, and the ball set decodes.
TEST_F(StoreFaultTest, KilledAtRandomMomentsNothingCommittedIsLost) {
    test::LoopbackServer server;
    std::mt19937 rng(13);
    // Half the kills in the first frames of start-up, half during play. The windows follow
    // this machine's start-up, timed on a short run of its own: a sanitizer build on two
    // busy cores starts several times slower than an optimised one.
    const fs::path probe = dir.string() + "-probe";
    fs::create_directories(probe);
    test::UseStatisticsServer(probe);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(Wait(Start({"run", "--data-dir", probe.string(), "--time", "1", "--seed", "1"}, errFile)), 0)
        << Slurp(errFile);
    const int startUp = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
    fs::remove_all(probe);
    std::uniform_int_distribution<int> startUpMs(5, std::max(60, startUp * 4 / 5)),
        playMs(std::max(60, startUp + 40), std::max(450, startUp + 430));
    int lastPosted = 0, lastScheduled = 0;
    int withBalls = 0;
    for (int kill = 0; kill < 30; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        // Every other run has no server, so unconfirmed records pile up in the queue.
        test::UseStatisticsServer(dir, kill % 2 ? test::kNoStatisticsServer : server.Url());
        pid_t pid = Start(RunArgs(3600, kill), errFile);
        std::this_thread::sleep_for(std::chrono::milliseconds(kill % 4 < 2 ? startUpMs(rng) : playMs(rng)));
        ::kill(pid, SIGKILL);
        ASSERT_EQ(Wait(pid), 128 + SIGKILL) << "the run ended before the kill";

        // Files replaced whole are never found half written.
        if (fs::exists(dir / "secure_clock")) {
            std::string clock = Slurp(dir / "secure_clock");
            // "ticks boot-ticks boot-id", one whole line.
            EXPECT_TRUE(!clock.empty() && clock.back() == '\n' &&
                        clock.find_first_not_of("0123456789") == clock.find(' '))
                << clock;
        }
        if (!fs::exists(dir / "prefs.sqlite")) continue; // killed before the store existed
        Stored s = ReadStore(dir / "prefs.sqlite");
        ASSERT_TRUE(s.sound);
        int posted = s.Int("game_sdk_posted_count"), scheduled = s.Int("game_sdk_scheduled_count");
        EXPECT_GE(posted, lastPosted);
        EXPECT_GE(scheduled, lastScheduled);
        lastPosted = posted;
        lastScheduled = scheduled;

        // Every line counted and not confirmed is in the file, whole.
        std::set<int> whole;
        std::istringstream queue(Slurp(dir / "post_datas.txt"));
        for (std::string line; std::getline(queue, line);) {
            size_t sep = line.find('>');
            if (sep == std::string::npos || line.back() != ']') continue; // a torn last line
            whole.insert(std::stoi(line.substr(0, sep)));
        }
        for (int n = posted + 1; n <= scheduled; ++n)
            ASSERT_TRUE(whole.count(n)) << "record " << n << " was counted but is not in the queue file";

        if (auto it = s.values.find("save_all_box_data"); it != s.values.end() && !it->second.empty()) {
            board::SaveManager::BoxDictionary balls;
            std::string why;
            EXPECT_TRUE(board::SaveManager::Decode(it->second, balls, why)) << why;
            ++withBalls;
        }
    }
    EXPECT_GT(lastScheduled, 0) << "the kills reached play";
    EXPECT_GT(withBalls, 0) << "some kills came with balls on the board";
    // And a whole run after all that ends normally.
    test::UseStatisticsServer(dir, server.Url());
    EXPECT_EQ(Wait(Start(RunArgs(20, 99), errFile)), 0) << Slurp(errFile);
}

// A disk that fills during play, and a store that cannot be written: the run ends with one
// clear line and a non-zero exit, and what was stored before is intact.
TEST_F(StoreFaultTest, FullDiskAndReadOnlyStoreEndWithOneLineAndKeepWhatWasStored) {
    if (!MountTmpfs("8m"))
        GTEST_SKIP() << "mounting a small tmpfs is not allowed here; full-disk case skipped";
    test::UseStatisticsServer(dir);
    ASSERT_EQ(Wait(Start(RunArgs(20, 1), errFile)), 0) << Slurp(errFile);
    Stored before = ReadStore(dir / "prefs.sqlite");
    ASSERT_TRUE(before.sound);
    ASSERT_FALSE(before.values.empty());

    // Leave about 64 KiB: enough to start, not enough to play on.
    {
        std::ofstream filler(dir / "filler", std::ios::binary);
        std::string block(4096, '\0');
        while (filler.write(block.data(), block.size()))
            ;
    }
    fs::resize_file(dir / "filler", fs::file_size(dir / "filler") - 64 * 1024);
    int code = Wait(Start(RunArgs(600, 2), errFile));
    EXPECT_EQ(code, 4);
    auto lines = ErrLines();
    ASSERT_EQ(lines.size(), 1u) << Slurp(errFile);
    EXPECT_EQ(lines[0].rfind("quokka: progress could not be stored: ", 0), 0u) << lines[0];
    fs::remove(dir / "filler");
    Stored after = ReadStore(dir / "prefs.sqlite");
    EXPECT_TRUE(after.sound);
    for (auto& [key, value] : before.values) {
        // An owed slot reward is removed in the commit that pays it: its absence is progress.
        if (key != "lhj_pending_reward") {
            EXPECT_TRUE(after.values.count(key)) << key << " was lost";
        }
    }

    // The store read-only (a read-only bind mount of the file, as root is not stopped by its mode).
    before = after;
    fs::path store = dir / "prefs.sqlite";
    bool readOnly = false;
    if (::geteuid() != 0) {
        fs::permissions(store, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        readOnly = true;
    } else if (::mount(store.c_str(), store.c_str(), nullptr, MS_BIND, nullptr) == 0) {
        mounts.insert(mounts.begin(), store.string());
        readOnly = ::mount(nullptr, store.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    if (!readOnly) GTEST_SKIP() << "cannot make the store read-only here; read-only case skipped";
    code = Wait(Start(RunArgs(20, 3), errFile));
    EXPECT_NE(code, 0);
    lines = ErrLines();
    ASSERT_EQ(lines.size(), 1u) << Slurp(errFile);
    EXPECT_NE(lines[0].find("read-only"), std::string::npos) << lines[0];
    ::umount2(store.c_str(), MNT_DETACH);
    mounts.erase(mounts.begin());
    fs::permissions(store, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    after = ReadStore(store);
    EXPECT_TRUE(after.sound);
    EXPECT_EQ(after.values, before.values);
}

// The browser front end plays until stopped: a store that took no write meanwhile makes it
// end with the reason and the exit code for progress not stored, never as a success.
TEST_F(StoreFaultTest, ServedGameThatCouldNotStoreEndsWithTheReason) {
    test::UseStatisticsServer(dir);
    ASSERT_EQ(Wait(Start(RunArgs(5, 1), errFile)), 0) << Slurp(errFile);
    {
        // Every write refused, as a full disk would.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "prefs.sqlite").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TRIGGER no_writes BEFORE INSERT ON prefs BEGIN SELECT "
                               "RAISE(ABORT, 'disk says no'); END;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const fs::path outFile = dir / "serve.out";
    pid_t pid = Start({"serve", "--port", "0", "--data-dir", dir.string()}, errFile, outFile);
    // Stopped once it serves (its stop signal is then handled) and has played a second.
    bool serving = false;
    for (int i = 0; i < 600 && !serving; ++i) {
        serving = Slurp(outFile).find("Quokka Spinner is at") != std::string::npos;
        if (!serving) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!serving) {
        ::kill(pid, SIGKILL);
        Wait(pid);
    }
    ASSERT_TRUE(serving) << Slurp(errFile);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ::kill(pid, SIGTERM);
    EXPECT_EQ(Wait(pid), 4);
    auto lines = ErrLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("quokka: progress could not be stored: ", 0), 0u) << Slurp(errFile);
    EXPECT_NE(lines.back().find("disk says no"), std::string::npos) << lines.back();
}
