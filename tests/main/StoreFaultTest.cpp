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
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "board/SaveManager.h"
#include "support/ProgramRun.h"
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
    std::vector<std::string> argv{QUOKKA_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::Spawn(std::move(argv), outFile, errFile);
}

using test::Wait;

// The whole lines of the queue file, by number (a torn last line left out).
std::set<int> WholeQueueLines(const fs::path& dir) {
    std::set<int> whole;
    std::istringstream queue(Slurp(dir / "post_datas.txt"));
    for (std::string line; std::getline(queue, line);) {
        size_t sep = line.find('>');
        if (sep == std::string::npos || line.back() != ']') continue;
        whole.insert(std::stoi(line.substr(0, sep)));
    }
    return whole;
}

// Every record counted and not confirmed is in the file, whole.
void ExpectCountedInQueue(const fs::path& dir, int posted, int scheduled) {
    std::set<int> whole = WholeQueueLines(dir);
    for (int n = posted + 1; n <= scheduled; ++n)
        ASSERT_TRUE(whole.count(n)) << "record " << n << " was counted but is not in the queue file";
}

// Fills the file system of `dir` to the last byte.
void FillDisk(const fs::path& filler) {
    std::ofstream out(filler, std::ios::binary);
    std::string block(4096, '\0');
    while (out.write(block.data(), block.size()))
        ;
    out.close();
    // The last bytes of a block that did not fit whole.
    std::ofstream tail(filler, std::ios::binary | std::ios::app);
    for (int i = 0; i < 4096 && tail.put('\0'); ++i)
        ;
}

size_t Lines(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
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

        ASSERT_NO_FATAL_FAILURE(ExpectCountedInQueue(dir, posted, scheduled));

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

namespace {
// Waits until the file has grown to `bytes`; the exit status when the process ended first.
std::optional<int> WaitForSize(pid_t pid, const fs::path& file, uintmax_t bytes) {
    for (int i = 0; i < 3000; ++i) {
        std::error_code ec;
        if (fs::exists(file, ec) && fs::file_size(file, ec) >= bytes) return std::nullopt;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

// The store's write-ahead log at its full size: from there on it is written over in place, so
// a full disk stops the statistics queue, not the store. 4000 pages of 512 bytes and their headers.
constexpr uintmax_t kFullLogBytes = 4000 * (512 + 24);
} // namespace

// The disk fills during play and frees again: the records counted meanwhile reach the file
// once there is room, and the file holds every counted record, numbered one after another.
TEST_F(StoreFaultTest, FullDiskDuringPlayLosesNoCountedRecord) {
    if (!MountTmpfs("32m"))
        GTEST_SKIP() << "mounting a small tmpfs is not allowed here; full-disk case skipped";
    const fs::path outFile = errFile.string() + ".json";
    pid_t pid = -1;
    std::optional<int> ended;
    uintmax_t grownWhileFull = 0;
    // The store may meet the full disk first, in a checkpoint that needed one more page: that
    // run stops as it must (progress not stored) and says nothing of the queue, so a fresh
    // install is tried again, a few times at most.
    for (int attempt = 0; attempt < 4; ++attempt) {
        for (const auto& entry : fs::directory_iterator(dir))
            fs::remove_all(entry.path());
        test::UseStatisticsServer(dir);
        std::vector<std::string> args = RunArgs(10800, 7 + attempt);
        args.push_back("--json");
        pid = Start(args, errFile, outFile);
        ended = WaitForSize(pid, dir / "prefs.sqlite-wal", kFullLogBytes);
        // Some game time later, so the checkpoint at the log's full size has run and the log
        // is being written over from its start.
        if (!ended)
            ended = WaitForSize(pid, dir / "post_datas.txt", fs::file_size(dir / "post_datas.txt") + 65536);
        if (!ended) {
            FillDisk(dir / "filler");
            const uintmax_t atFull = fs::file_size(dir / "post_datas.txt");
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            grownWhileFull = fs::file_size(dir / "post_datas.txt") - atFull;
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid)
                ended = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        fs::remove(dir / "filler");
        if (!ended) break;
        ASSERT_EQ(*ended, 4) << Slurp(errFile);
        ASSERT_NE(Slurp(errFile).find("progress could not be stored: database or disk is full"),
                  std::string::npos)
            << Slurp(errFile);
    }
    ASSERT_FALSE(ended) << "the run ended (" << *ended << ") before the disk was full: " << Slurp(errFile);
    EXPECT_EQ(Wait(pid), 0) << Slurp(errFile);
    // Hundreds of records were counted meanwhile; the file could not take them.
    EXPECT_LE(grownWhileFull, 4096u) << "the disk was not full";

    Stored s = ReadStore(dir / "prefs.sqlite");
    ASSERT_TRUE(s.sound);
    const int scheduled = s.Int("game_sdk_scheduled_count");
    std::set<int> expected;
    for (int n = 1; n <= scheduled; ++n)
        expected.insert(n);
    const std::string queue = Slurp(dir / "post_datas.txt");
    EXPECT_EQ(WholeQueueLines(dir), expected);
    EXPECT_EQ(Lines(queue), static_cast<size_t>(scheduled)) << "a line is torn or written twice";
    const std::string summary = Slurp(outFile);
    EXPECT_NE(summary.find("\"queued\":" + std::to_string(scheduled) + ","), std::string::npos) << summary;
    fs::remove(outFile);
}

// Killed at seeded moments while the disk is full: after every kill the store is sound and
// the queue file holds every record counted.
TEST_F(StoreFaultTest, KilledWhileTheDiskIsFullNothingCountedIsMissing) {
    if (!MountTmpfs("32m"))
        GTEST_SKIP() << "mounting a small tmpfs is not allowed here; full-disk case skipped";
    test::UseStatisticsServer(dir);
    std::mt19937 rng(31);
    std::uniform_int_distribution<int> fullMs(0, 400);
    int lastScheduled = 0, fullKills = 0;
    for (int kill = 0; kill < 10; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        // Long enough never to end before the kill.
        pid_t pid = Start(RunArgs(36000, 200 + kill), errFile);
        std::optional<int> ended = WaitForSize(pid, dir / "prefs.sqlite-wal", kFullLogBytes);
        // Time for the log to start again from its beginning.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        FillDisk(dir / "filler");
        if (!ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(fullMs(rng)));
            ::kill(pid, SIGKILL);
            // The store may meet the full disk first: the run then ends itself, saying so.
            const int code = Wait(pid);
            if (code == 128 + SIGKILL) ++fullKills;
            EXPECT_TRUE(code == 128 + SIGKILL || code == 4) << code << ": " << Slurp(errFile);
        }
        fs::remove(dir / "filler");

        Stored s = ReadStore(dir / "prefs.sqlite");
        ASSERT_TRUE(s.sound);
        const int scheduled = s.Int("game_sdk_scheduled_count");
        EXPECT_GE(scheduled, lastScheduled);
        lastScheduled = scheduled;
        ASSERT_NO_FATAL_FAILURE(ExpectCountedInQueue(dir, s.Int("game_sdk_posted_count"), scheduled));
    }
    EXPECT_GE(fullKills, 3) << "kills came while the game played on a full disk";
    EXPECT_GT(lastScheduled, 0);
    // And a whole run on the freed disk ends normally with every record in the file.
    EXPECT_EQ(Wait(Start(RunArgs(20, 99), errFile)), 0) << Slurp(errFile);
    Stored s = ReadStore(dir / "prefs.sqlite");
    ASSERT_NO_FATAL_FAILURE(ExpectCountedInQueue(dir, 0, s.Int("game_sdk_scheduled_count")));
}

// A store that takes no write from the first one: the run stops in its first frames with the
// exit code for progress not stored, instead of playing the session through first.
TEST_F(StoreFaultTest, RunOnAStoreThatTakesNoWriteStopsAtOnce) {
    test::UseStatisticsServer(dir);
    ASSERT_EQ(Wait(Start(RunArgs(5, 1), errFile)), 0) << Slurp(errFile);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "prefs.sqlite").c_str(), &db), SQLITE_OK);
        for (const char* when : {"INSERT", "UPDATE", "DELETE"}) {
            const std::string sql = std::string("CREATE TRIGGER no_") + when + " BEFORE " + when +
                                    " ON prefs BEGIN SELECT RAISE(ABORT, 'disk says no'); END;";
            ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
        sqlite3_close(db);
    }
    const fs::path series = errFile.string() + ".csv";
    std::vector<std::string> args = RunArgs(3600, 2);
    args.insert(args.end(), {"--series", series.string()});
    EXPECT_EQ(Wait(Start(args, errFile)), 4);
    auto lines = ErrLines();
    ASSERT_EQ(lines.size(), 1u) << Slurp(errFile);
    EXPECT_NE(lines[0].find("progress could not be stored: disk says no"), std::string::npos) << lines[0];
    // Not one minute played: the series has its header alone.
    EXPECT_EQ(Lines(Slurp(series)), 1u) << Slurp(series);
    fs::remove(series);
}
