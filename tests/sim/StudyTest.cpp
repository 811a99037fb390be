// Small studies played by the real program: each player a real install, each sitting a
// `quokka run`, checked against the database the study writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "sim/Profile.h"
#include "sim/Report.h"
#include "sim/Results.h"
#include "sim/Study.h"
#include "sim/Sweep.h"

using namespace quokka::sim;
namespace fs = std::filesystem;

namespace {
const char* kProfile = R"({"name": "quick", "sessionsPerDay": [1, 2], "sessionMinutes": [0.5, 0.5],
  "hours": [9, 18], "jitterMinutes": 45,
  "player": {"tapInterval": [0.25, 0.35], "watchFreeStepVideo": 1.0, "watchChanceVideo": 0.5, "claimTasks": true}})";

struct Shell {
    int status;
    std::string out;
};

Shell Sh(const std::string& cmd) {
    Shell r{-1, ""};
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p))
        r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string Dump(const fs::path& out) {
    Results r;
    std::string error;
    if (!r.Open((out / "results.sqlite").string(), error)) return "cannot open: " + error;
    return r.Dump();
}

std::vector<std::vector<std::string>> Select(const fs::path& db, const std::string& sql) {
    sqlite3* h = nullptr;
    std::vector<std::vector<std::string>> out;
    sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, sql.c_str(), -1, &s, nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            auto* t = sqlite3_column_text(s, c);
            row.push_back(t ? reinterpret_cast<const char*>(t) : "NULL");
        }
        out.push_back(row);
    }
    sqlite3_finalize(s);
    sqlite3_close(h);
    return out;
}

class Study : public ::testing::Test {
protected:
    static inline fs::path root;
    static inline std::string baseline; // the one-machine run of the study
    static inline Shell first;

    static std::string Cmd(const fs::path& out, const std::string& extra = "", int players = 4,
                           int days = 3) {
        return std::string(QUOKKA_BINARY) + " sim --players " + std::to_string(players) + " --days " +
               std::to_string(days) + " --paid-share 0.5 --seed 5 --profile " +
               (root / "quick.json").string() + " --data " + QUOKKA_DATA_DIR + " --no-progress --out " +
               out.string() + " " + extra;
    }

    static void SetUpTestSuite() {
        // The summaries stored count delivered statistics, which depend on whatever listens on
        // the machine's default collector port and on the wall clock: no server answers here.
        ::setenv("QUOKKA_GAMESDK_SERVER", "http://127.0.0.1:1", 1);
        char tmpl[] = "/tmp/quokka-sim-study-XXXXXX";
        root = mkdtemp(tmpl);
        std::ofstream(root / "quick.json") << kProfile;
        first = Sh(Cmd(root / "one", "--jobs 2 --csv"));
        baseline = Dump(root / "one");
    }
    static void TearDownTestSuite() {
        fs::remove_all(root);
        ::unsetenv("QUOKKA_GAMESDK_SERVER");
    }
    static fs::path Db() { return root / "one" / "results.sqlite"; }
    static bool Timed() {
        auto f = Select(Db(), "SELECT value FROM study WHERE key = 'run_features'");
        return !f.empty() && f[0][0].find("start") != std::string::npos;
    }
};
} // namespace

TEST_F(Study, SittingsFollowTheProfilesSchedule) {
    ASSERT_EQ(first.status, 0) << first.out;
    Profile p;
    std::string error;
    ASSERT_TRUE(Profile::Load((root / "quick.json").string(), "", p, error)) << error;
    int64_t epoch = 0;
    ASSERT_TRUE(ParseDate("2027-01-04", epoch));
    for (int player = 0; player < 4; ++player) {
        auto plan = p.Schedule(PlayerSeed(5, player), 3);
        auto rows = Select(Db(), "SELECT day, session, start, seconds FROM sessions WHERE player = " +
                                     std::to_string(player) + " ORDER BY start_offset");
        ASSERT_EQ(rows.size(), plan.size()) << "player " << player;
        for (size_t i = 0; i < plan.size(); ++i) {
            EXPECT_EQ(rows[i][0], std::to_string(plan[i].day));
            EXPECT_EQ(rows[i][2], FormatDate(epoch + plan[i].offset));
            EXPECT_EQ(std::stod(rows[i][3]), plan[i].seconds);
        }
    }
    auto players = Select(Db(), "SELECT count(*), sum(paid) FROM players");
    EXPECT_EQ(players[0][0], "4");
    EXPECT_TRUE(fs::exists(root / "one" / "csv" / "sessions.csv"));
    EXPECT_FALSE(fs::exists(root / "one" / "players" / "0")) << "finished players' directories are removed";
}

// Organic installs drop only coin balls: the coins a sitting gained are exactly the
// ratios of the holes its balls fell into (slot wins pop balls onto the board too).
TEST_F(Study, HolePayoutsAddUpToTheWalletsChange) {
    ASSERT_EQ(first.status, 0) << first.out;
    auto rows = Select(
        Db(), "SELECT s.player, s.day, s.session, s.coins_end - s.coins_start, "
              "(SELECT coalesce(sum(h.ratio * h.count), -1) FROM hole_hits h WHERE h.player = s.player "
              "AND h.day = s.day AND h.session = s.session AND h.ratio > 0) "
              "FROM sessions s JOIN players p USING (player) WHERE p.paid = 0");
    ASSERT_FALSE(rows.empty()) << "the study has organic players";
    auto holes = Select(Db(), "SELECT count(*) FROM hole_hits");
    if (holes[0][0] == "0") GTEST_SKIP() << "this build's `quokka run` does not report holes by ratio";
    for (auto& r : rows)
        EXPECT_EQ(std::stod(r[3]), std::stod(r[4]))
            << "player " << r[0] << " day " << r[1] << " sitting " << r[2];
}

// The game day turns after 22 hours on the game's clock, at a start: the count of login
// days follows the sittings' start times (a sitting's start state is the stored player
// before its start-up), and a new day gives back the day's 50 free-step videos.
TEST_F(Study, EachGameDayResetsTheDailyState) {
    ASSERT_EQ(first.status, 0) << first.out;
    if (!Timed()) GTEST_SKIP() << "this build's `quokka run` has no --start";
    int newDays = 0;
    for (int player = 0; player < 4; ++player) {
        auto rows =
            Select(Db(), "SELECT start_offset, login_days_start, login_days_end, game_days_passed, videos, "
                         "json_extract(summary, '$.start.video_step_grants_left'), "
                         "json_extract(summary, '$.end.video_step_grants_left') FROM sessions "
                         "WHERE player = " +
                             std::to_string(player) + " ORDER BY start_offset");
        int64_t dayBegan = -1;
        int loginDays = 0;
        for (auto& r : rows) {
            const int64_t t = std::stoll(r[0]);
            const bool newDay = dayBegan < 0 || t - dayBegan >= 22 * 3600;
            const bool install = dayBegan < 0;
            SCOPED_TRACE("player " + std::to_string(player) + " at " + r[0] + (newDay ? " (a new day)" : ""));
            EXPECT_EQ(r[1], std::to_string(loginDays));
            if (newDay) {
                dayBegan = t;
                ++loginDays;
            }
            EXPECT_EQ(r[2], std::to_string(loginDays));
            if (!install) {
                EXPECT_EQ(r[3], newDay ? "1" : "0");
            }
            const int grantsStart = std::stoi(r[5]), grantsEnd = std::stoi(r[6]), videos = std::stoi(r[4]);
            if (newDay) {
                EXPECT_GE(grantsEnd, 50 - videos) << "the day's videos start afresh";
                newDays += !install && grantsStart < 50; // yesterday's videos were used
            } else {
                EXPECT_LE(grantsEnd, grantsStart) << "used videos stay used within the day";
            }
        }
    }
    EXPECT_GT(newDays, 0) << "some player began a new day with videos of the day before used";
    // A paid install claims the first daily task (always finished) once a game day: the
    // sittings here are too short for the throw goals, so a day's claims are exactly one,
    // from the second game day on (the install's first start learns it is paid late).
    auto days = Select(Db(), "SELECT s.player, s.login_days_end, sum(s.tasks) FROM sessions s JOIN players p "
                             "USING (player) WHERE p.paid GROUP BY 1, 2");
    ASSERT_FALSE(days.empty()) << "the study has paid players";
    for (auto& d : days) {
        if (d[1] == "1")
            EXPECT_LE(std::stoi(d[2]), 1) << "player " << d[0];
        else
            EXPECT_EQ(d[2], "1") << "player " << d[0] << " on game day " << d[1];
    }
}

// The videos table holds each sitting's videos under "all" and again by kind. The free-step
// ones are recomputed from the store's own count of the day's grants left, which the summary
// reads at the sitting's start and end (a new game day grants 50 afresh at start-up).
TEST_F(Study, VideosAreStoredByKindAndFreeStepOnesUseTheDaysGrants) {
    ASSERT_EQ(first.status, 0) << first.out;
    if (!Timed()) GTEST_SKIP() << "this build's `quokka run` has no --start";
    const auto kind = [](const char* k) {
        return std::string(
                   "coalesce((SELECT sum(v.count) FROM videos v WHERE v.player = s.player AND v.day = "
                   "s.day AND v.session = s.session AND v.kind = '") +
               k + "'), 0)";
    };
    auto rows = Select(Db(), "SELECT s.player, s.day, s.session, s.videos, " + kind("all") + ", " +
                                 kind("free_step") + ", " + kind("chance") + ", " + kind("other") +
                                 ", s.game_days_passed > 0 OR s.login_days_start = 0, "
                                 "json_extract(s.summary, '$.start.video_step_grants_left'), "
                                 "json_extract(s.summary, '$.end.video_step_grants_left') FROM sessions s");
    ASSERT_FALSE(rows.empty());
    int freeStep = 0;
    for (auto& r : rows) {
        SCOPED_TRACE("player " + r[0] + " day " + r[1] + " sitting " + r[2]);
        const int videos = std::stoi(r[3]);
        EXPECT_EQ(std::stoi(r[4]), videos);
        EXPECT_EQ(std::stoi(r[5]) + std::stoi(r[6]) + std::stoi(r[7]), videos);
        const int before = r[8] == "1" ? 50 : std::stoi(r[9]);
        EXPECT_EQ(std::stoi(r[5]), before - std::stoi(r[10])) << "free-step videos are the grants used";
        freeStep += std::stoi(r[5]);
    }
    EXPECT_GT(freeStep, 0) << "some player ran out of balls and watched";
    EXPECT_EQ(Select(Db(), "SELECT count(*) FROM videos WHERE kind NOT IN ('all', 'free_step', 'chance', "
                           "'other')")[0][0],
              "0");
}

// Between sittings the game is closed: at the next start with fewer than 50 balls it adds
// a ball for each full minute since the last regeneration stamp, up to 50 balls. The stamp is no older than
// the sitting that wrote it, so the elapsed time lies between the gap and the gap plus
// that sitting (and its 20-second drain). A sitting of 30 seconds is too short for a
// ball to regenerate while it runs, so a sitting's regenerated balls are the catch-up.
TEST_F(Study, BallsRegenerateWhileTheGameIsClosed) {
    ASSERT_EQ(first.status, 0) << first.out;
    if (!Timed()) GTEST_SKIP() << "this build's `quokka run` has no --start";
    auto rows = Select(
        Db(), "SELECT player, start_offset, seconds, balls_start, balls_end, regenerated FROM sessions "
              "ORDER BY player, start_offset");
    int caughtUp = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const bool firstSitting = i == 0 || rows[i][0] != rows[i - 1][0];
        const int regenerated = std::stoi(rows[i][5]);
        if (firstSitting) {
            EXPECT_EQ(regenerated, 0) << "a new install has nothing to catch up";
            continue;
        }
        const int64_t gap = std::stoll(rows[i][1]) - std::stoll(rows[i - 1][1]) - std::stoll(rows[i - 1][2]);
        const int left = std::stoi(rows[i - 1][4]);
        EXPECT_EQ(std::stoi(rows[i][3]), left) << "the stored balls are the start";
        // With 50 or more at the start the catch-up waits for the first moment the count
        // falls below 50 in the sitting, which the summary does not show: only its cap is known.
        EXPECT_LE(regenerated, 50) << "player " << rows[i][0] << " at " << rows[i][1];
        if (left >= 50) continue;
        const int room = 50 - left;
        const int64_t lo = std::min<int64_t>(room, gap / 60);
        const int64_t hi = std::min<int64_t>(room, (gap + std::stoll(rows[i - 1][2]) + 20) / 60);
        EXPECT_GE(regenerated, lo) << "player " << rows[i][0] << " at " << rows[i][1];
        EXPECT_LE(regenerated, hi) << "player " << rows[i][0] << " at " << rows[i][1];
        caughtUp += regenerated > 0;
    }
    EXPECT_GT(caughtUp, 0);
}

// The same study as four shards through GNU parallel, merged, holds what one machine wrote.
TEST_F(Study, FourShardsThroughGnuParallelMergeIntoTheSameResults) {
    ASSERT_EQ(first.status, 0) << first.out;
    ASSERT_EQ(Sh("command -v parallel").status, 0)
        << "GNU parallel is missing (scripts/setup.sh installs it)";
    fs::path shards = root / "shards";
    Shell par = Sh("parallel --will-cite --halt now,fail=1 -j 2 " +
                   Cmd(shards / "{}", "--jobs 1 --shard {}/4") + " ::: 1 2 3 4");
    ASSERT_EQ(par.status, 0) << par.out;
    // As the recipe fetches the shards from the hosts that played them.
    ASSERT_EQ(Sh("command -v rsync").status, 0) << "rsync is missing (scripts/setup.sh installs it)";
    const fs::path fetched = root / "fetched";
    Shell copy = Sh("rsync -a " + shards.string() + "/ " + fetched.string() + "/");
    ASSERT_EQ(copy.status, 0) << copy.out;
    Shell merge = Sh(std::string(QUOKKA_BINARY) + " sim merge " + fetched.string() + "/* --out " +
                     (root / "merged").string());
    ASSERT_EQ(merge.status, 0) << merge.out;
    EXPECT_EQ(Dump(root / "merged"), baseline);
    EXPECT_TRUE(fs::exists(root / "merged" / "report.html"));

    // Three of four shards, or a shard stopped before its last player, are not the study.
    const std::string merging = std::string(QUOKKA_BINARY) + " sim merge ";
    const std::string three =
        (shards / "1").string() + " " + (shards / "2").string() + " " + (shards / "3").string();
    Shell missing = Sh(merging + three + " --out " + (root / "three").string());
    EXPECT_EQ(missing.status, 1) << missing.out;
    EXPECT_NE(missing.out.find("missing shard 4/4"), std::string::npos) << missing.out;
    EXPECT_FALSE(fs::exists(root / "three" / "results.sqlite"));
    fs::copy(shards / "4", root / "stopped4", fs::copy_options::recursive);
    ASSERT_TRUE(
        Sh("sqlite3 " + (root / "stopped4" / "results.sqlite").string() + " 'DELETE FROM players'").status ==
        0);
    Shell stopped =
        Sh(merging + three + " " + (root / "stopped4").string() + " --out " + (root / "stopped").string());
    EXPECT_EQ(stopped.status, 1) << stopped.out;
    EXPECT_NE(stopped.out.find("holds 0 of its 1 players"), std::string::npos) << stopped.out;
    // --partial merges what is there, and the study and its report say what is missing.
    Shell partial = Sh(merging + three + " --partial --out " + (root / "partial").string());
    ASSERT_EQ(partial.status, 0) << partial.out;
    EXPECT_NE(partial.out.find("partial: missing shard 4/4"), std::string::npos) << partial.out;
    auto note = Select(root / "partial" / "results.sqlite", "SELECT value FROM study WHERE key = 'partial'");
    ASSERT_EQ(note.size(), 1u);
    EXPECT_EQ(note[0][0], "missing shard 4/4");
    std::ifstream page(root / "partial" / "report.html");
    EXPECT_NE(
        std::string((std::istreambuf_iterator<char>(page)), {}).find("\"partial\":\"missing shard 4/4\""),
        std::string::npos);

    // A shard given twice is refused, and nothing half-merged is left behind.
    Shell twice = Sh(std::string(QUOKKA_BINARY) + " sim merge " + (shards / "1").string() + " " +
                     (shards / "1").string() + " --out " + (root / "twice").string());
    EXPECT_EQ(twice.status, 1) << twice.out;
    EXPECT_NE(twice.out.find("shard 1/4 is given twice"), std::string::npos) << twice.out;
    EXPECT_FALSE(fs::exists(root / "twice" / "results.sqlite"));
}

// A study killed part-way continues with the same command and ends as an unbroken one.
// The installs play in a scratch directory of the study's own; a killed study leaves its
// installs there and the study started again clears them.
TEST_F(Study, AKilledStudyContinuesWhereItStopped) {
    ASSERT_EQ(first.status, 0) << first.out;
    fs::path out = root / "killed";
    fs::create_directories(root / "scratch");
    const std::string options = "--jobs 2 --scratch " + (root / "scratch").string();
    const fs::path installs = ScratchDir((root / "scratch").string(), out.string());
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        execl("/bin/sh", "sh", "-c", ("exec " + Cmd(out, options) + " >/dev/null 2>&1").c_str(), nullptr);
        _exit(127);
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < until) {
        if (fs::exists(out / "results.sqlite") &&
            !Select(out / "results.sqlite", "SELECT player FROM players").empty())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One process a study: a second on the same --out is refused while the first plays.
    Shell second = Sh(Cmd(out, options));
    EXPECT_EQ(second.status, 2) << second.out;
    EXPECT_NE(second.out.find("is in use by another quokka sim (process " + std::to_string(pid) + ")"),
              std::string::npos)
        << second.out;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    auto stored = Select(out / "results.sqlite", "SELECT count(*) FROM players");
    ASSERT_FALSE(stored.empty());
    EXPECT_LT(std::stoi(stored[0][0]), 4) << "killed before the end";
    EXPECT_TRUE(fs::exists(installs)) << "where the installs were played when it was killed";
    Shell again = Sh(Cmd(out, options));
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(Dump(out), baseline);
    EXPECT_FALSE(fs::exists(installs));
    EXPECT_TRUE(!fs::exists(out / "players") || fs::is_empty(out / "players"));

    Shell other = Sh(Cmd(out, "--jobs 2 --start-date 2027-02-01"));
    EXPECT_EQ(other.status, 1) << "another study in the same --out is refused";
    EXPECT_NE(other.out.find("--start-date was 2027-01-04, now 2027-02-01"), std::string::npos) << other.out;
}

// The report opened in headless Chromium draws every chart (report/browser-test.sh),
// and leaves a picture of it for a person to look at.
TEST_F(Study, TheReportDrawsEveryChartInChromium) {
    ASSERT_EQ(first.status, 0) << first.out;
    ASSERT_EQ(Sh("command -v chromium").status, 0) << "chromium is missing (scripts/setup.sh installs it)";
    const fs::path shots = fs::path(QUOKKA_BINARY).parent_path() / "test-output";
    fs::create_directories(shots);
    Shell b = Sh(std::string(QUOKKA_SOURCE_DIR) + "/report/browser-test.sh " +
                 (root / "one" / "report.html").string() + " " + (shots / "sim-report.png").string());
    EXPECT_EQ(b.status, 0) << b.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(b.out, m, std::regex(R"(charts drawn: (\d+) of (\d+))"))) << b.out;
    EXPECT_EQ(m[1].str(), m[2].str());
    EXPECT_GE(std::stoi(m[2].str()), 15);
    EXPECT_TRUE(fs::exists(shots / "sim-report.png"));
}

// Two data directories, one with a slot table that never pays outcome 10: the same
// players on both, the difference in the report.
TEST_F(Study, CompareRunsTheSamePlayersOnTwoTables) {
    fs::path b = root / "data-b";
    fs::create_directories(b);
    fs::copy(QUOKKA_DATA_DIR, b, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    {
        std::ifstream in(b / "JsonFile" / "Quokka_Slot.json");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        text = std::regex_replace(text, std::regex(R"("id": 10, "weight": \d+)"), R"("id": 10, "weight": 0)");
        std::ofstream(b / "JsonFile" / "Quokka_Slot.json") << text;
    }
    fs::path out = root / "compare";
    Shell c = Sh(std::string(QUOKKA_BINARY) + " sim --players 2 --days 1 --seed 5 --profile " +
                 (root / "quick.json").string() + " --no-progress --out " + out.string() + " --compare " +
                 QUOKKA_DATA_DIR + " " + b.string());
    ASSERT_EQ(c.status, 0) << c.out;
    auto seedsA = Select(out / "a" / "results.sqlite", "SELECT player, seed FROM players ORDER BY 1");
    auto seedsB = Select(out / "b" / "results.sqlite", "SELECT player, seed FROM players ORDER BY 1");
    EXPECT_EQ(seedsA, seedsB);
    auto tens = [&](const char* side) {
        return Select(out / side / "results.sqlite",
                      "SELECT coalesce(sum(count), 0) FROM slot_outcomes WHERE reward_id = 10")[0][0];
    };
    EXPECT_NE(tens("a"), "0");
    EXPECT_EQ(tens("b"), "0");
    std::ifstream in(out / "report.html");
    std::string html((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(html.find("\"compare\":[{"), std::string::npos);
}

// Broken packaged data stops the study with the run's reason and exit code, storing nothing.
TEST_F(Study, BrokenPackagedDataStopsTheStudy) {
    fs::path data = root / "data-broken";
    fs::copy(QUOKKA_DATA_DIR, data, fs::copy_options::recursive);
    std::ofstream(data / "JsonFile" / "Quokka_Slot.json") << R"([{"id": 1, "wei)";
    fs::path out = root / "broken";
    Shell s = Sh(std::string(QUOKKA_BINARY) + " sim --players 2 --days 1 --profile " +
                 (root / "quick.json").string() + " --no-progress --data " + data.string() + " --out " +
                 out.string());
    EXPECT_EQ(s.status, 3) << s.out;
    EXPECT_NE(s.out.find("start-up stopped"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("Quokka_Slot"), std::string::npos) << s.out;
    EXPECT_EQ(Select(out / "results.sqlite", "SELECT count(*) FROM players")[0][0], "0");
    EXPECT_FALSE(fs::exists(out / "report.html"));
    // The failed install is kept for a look, though it played in the scratch directory.
    bool kept = false;
    for (auto& e : fs::directory_iterator(out / "players"))
        kept = kept || fs::exists(e.path() / "stderr.txt");
    EXPECT_TRUE(kept);
}

namespace {
// compare.csv as rows by metric.
std::map<std::string, std::vector<std::string>> CompareCsv(const fs::path& file) {
    std::map<std::string, std::vector<std::string>> rows;
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "metric,a,b,difference,low,high,unit,pairs");
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream ss(line);
        for (std::string c; std::getline(ss, c, ',');)
            cells.push_back(c);
        rows[cells.at(0)] = cells;
    }
    return rows;
}
} // namespace

// The same data on both sides: every per-player difference is 0, so is every interval.
// Doubling the slot's coin pops: the coin difference and its interval are those of the
// players' own differences, recomputed here from both databases.
TEST_F(Study, CompareIntervalsAreOverPlayers) {
    const std::string common =
        std::string(QUOKKA_BINARY) + " sim --players 5 --days 2 --seed 9 --paid-share 0.4 " + "--profile " +
        (root / "quick.json").string() + " --data " + QUOKKA_DATA_DIR + " --no-progress --jobs 4 ";
    const fs::path same = root / "compare-same";
    Shell c = Sh(common + "--out " + same.string() + " --compare " + QUOKKA_DATA_DIR + " " + QUOKKA_DATA_DIR);
    ASSERT_EQ(c.status, 0) << c.out;
    auto rows = CompareCsv(same / "compare.csv");
    ASSERT_TRUE(rows.count("coins_earned") && rows.count("coins_end_day1") && rows.count("cash_end_day2") &&
                rows.count("coins_earned.median"));
    for (auto& [metric, r] : rows) {
        SCOPED_TRACE(metric);
        EXPECT_EQ(std::stod(r[3]), 0);
        EXPECT_EQ(std::stod(r[4]), 0);
        EXPECT_EQ(std::stod(r[5]), 0);
        // Cash is the paid installs' alone; days to a target count the players who reached it.
        EXPECT_EQ(r[6].rfind(metric.find("cash") != std::string::npos ? "paid player" : "player", 0), 0u)
            << r[6];
    }
    EXPECT_EQ(rows["coins_earned"][7], "5");

    std::ofstream(root / "double.json") << R"({"slotCoinPops": [100, 60, 40]})";
    const fs::path dbl = root / "compare-double";
    c = Sh(common + "--out " + dbl.string() + " --compare " + QUOKKA_DATA_DIR + " " +
           (root / "double.json").string());
    ASSERT_EQ(c.status, 0) << c.out;
    rows = CompareCsv(dbl / "compare.csv");
    // Each player's coins earned a day, on each side; the difference per player; its t-interval.
    const std::string perPlayer = "SELECT player, avg(coins_earned) FROM player_days GROUP BY 1 ORDER BY 1";
    auto a = Select(dbl / "a" / "results.sqlite", perPlayer),
         b = Select(dbl / "b" / "results.sqlite", perPlayer);
    ASSERT_EQ(a.size(), 5u);
    ASSERT_EQ(b.size(), 5u);
    std::vector<double> d;
    for (size_t i = 0; i < a.size(); ++i)
        d.push_back(std::stod(b[i][1]) - std::stod(a[i][1]));
    double mean = 0, ss = 0;
    for (double x : d)
        mean += x / 5;
    for (double x : d)
        ss += (x - mean) * (x - mean);
    const double half = 2.7764 * std::sqrt(ss / 4) / std::sqrt(5.0); // t(0.975, 4 degrees)
    auto& r = rows["coins_earned"];
    EXPECT_EQ(r[7], "5");
    EXPECT_NEAR(std::stod(r[3]), mean, 1e-6 * (1 + std::abs(mean)));
    EXPECT_NEAR(std::stod(r[4]), mean - half, 1e-3 * (1 + half));
    EXPECT_NEAR(std::stod(r[5]), mean + half, 1e-3 * (1 + half));
    EXPECT_GT(mean, 0) << "twice the coin balls from the slot earn more coins";
    auto tuned = Select(dbl / "b" / "results.sqlite", "SELECT value FROM study WHERE key = 'tuning'");
    ASSERT_EQ(tuned.size(), 1u);
    EXPECT_NE(tuned[0][0].find("slotCoinPops"), std::string::npos);
    EXPECT_TRUE(Select(dbl / "a" / "results.sqlite", "SELECT value FROM study WHERE key = 'tuning'").empty());
}

// A study grows by players (the first players are not played again) and by days (each
// player is played again from its install, its first days as before): grown, it holds what
// the whole study played at once holds. It never shrinks.
TEST_F(Study, AStudyGrowsByPlayersAndDays) {
    ASSERT_EQ(first.status, 0) << first.out;
    const fs::path out = root / "grow";
    Shell small = Sh(Cmd(out, "--jobs 2", 2, 2));
    ASSERT_EQ(small.status, 0) << small.out;
    const std::string timings = "SELECT * FROM timings WHERE player < 2 ORDER BY 1, 2, 3";
    const auto before = Select(out / "results.sqlite", timings);
    Shell more = Sh(Cmd(out, "--jobs 2", 4, 2));
    ASSERT_EQ(more.status, 0) << more.out;
    EXPECT_EQ(Select(out / "results.sqlite", timings), before) << "the first players are kept as they were";
    EXPECT_EQ(Select(out / "results.sqlite", "SELECT count(*) FROM players")[0][0], "4");
    Shell longer = Sh(Cmd(out, "--jobs 2", 4, 3));
    ASSERT_EQ(longer.status, 0) << longer.out;
    EXPECT_EQ(Dump(out), baseline);
    Shell fewer = Sh(Cmd(out, "--jobs 2", 3, 3));
    EXPECT_EQ(fewer.status, 1) << fewer.out;
    EXPECT_NE(fewer.out.find("--players 3 is fewer than the 4 this study holds"), std::string::npos)
        << fewer.out;
}

// The first section's figures, recomputed here from the study's tables by player.
TEST_F(Study, TheGlanceFiguresFollowThePlayers) {
    ASSERT_EQ(first.status, 0) << first.out;
    std::string error;
    const nlohmann::json d = ReportData({"", Db().string(), QUOKKA_DATA_DIR}, error);
    ASSERT_FALSE(d.is_null()) << error;
    // The day by whose end half the players had reached each share of a target.
    for (const std::string target : {"cash", "coins"}) {
        const std::string who = target == "cash" ? " WHERE paid" : "";
        const int players = std::stoi(Select(Db(), "SELECT count(*) FROM players" + who)[0][0]);
        for (auto& row : d["targetDays"][target]) {
            const double share = row["share"];
            auto reached =
                Select(Db(), "SELECT t.day FROM cashout_targets t JOIN players p USING (player) WHERE "
                             "t.target = '" +
                                 target + "' AND abs(t.share - " + std::to_string(share) + ") < 1e-6" +
                                 (target == "cash" ? " AND p.paid" : "") + " ORDER BY 1");
            // The median player: the ceil(n/2)-th to reach it, if so many did.
            const size_t k = static_cast<size_t>((players + 1) / 2);
            SCOPED_TRACE(target + " " + std::to_string(share));
            if (players == 0 || reached.size() < k)
                EXPECT_TRUE(row["p50"].is_null());
            else
                EXPECT_EQ(row["p50"], std::stoi(reached[k - 1][0]) + 1);
            EXPECT_NEAR(row["reachedShare"].get<double>(), players ? double(reached.size()) / players : 0,
                        1e-9);
        }
    }
    // A player's day: the median over all players of each player's mean coins a day.
    auto means = Select(Db(), "SELECT avg(coins_earned) FROM player_days GROUP BY player ORDER BY 1");
    ASSERT_EQ(means.size(), 4u);
    const double median = (std::stod(means[1][0]) + std::stod(means[2][0])) / 2;
    bool found = false;
    for (auto& k : d["kinds"])
        if (k["group"] == "quick / all") {
            found = true;
            EXPECT_EQ(k["players"], 4);
            EXPECT_NEAR(k["coins_earned"]["p50"].get<double>(), median, 1e-6);
            // A player's videos a day by kind add up to their videos a day.
            EXPECT_NEAR(k["videos_free_step"]["mean"].get<double>() +
                            k["videos_chance"]["mean"].get<double>() +
                            k["videos_other"]["mean"].get<double>(),
                        k["videos"]["mean"].get<double>(), 1e-9);
        }
    EXPECT_TRUE(found) << d["kinds"].dump();
    // Videos by kind add up to the videos watched, day by day, and every sitting's run told them.
    const auto& v = d["videosByKind"];
    EXPECT_EQ(v["totals"]["unsplit"], 0);
    for (int day = 0; day < 3; ++day) {
        const double mean =
            std::stod(Select(Db(), "SELECT avg(videos) FROM player_days WHERE day = " + std::to_string(day) +
                                       " AND sessions > 0")[0][0]);
        double sum = 0;
        for (const char* kind : {"freeStep", "chance", "other", "unsplit"})
            sum += v[kind]["mean"][day].get<double>();
        EXPECT_NEAR(sum, mean, 1e-6) << "day " << day;
    }
    EXPECT_EQ(d["cashCeiling"]["lastThreshold"], 148);
}

TEST(SweepVary, ReadsKnobsAndTableCells) {
    Sweep::Vary v;
    std::string error;
    ASSERT_TRUE(Sweep::Parse("slotCoinPops=50/30/20,100/60/40", v, error)) << error;
    EXPECT_EQ(v.name, "slotCoinPops");
    EXPECT_TRUE(v.table.empty());
    ASSERT_EQ(v.values.size(), 2u);
    EXPECT_EQ(v.values[1], nlohmann::json::parse("[100, 60, 40]"));
    ASSERT_TRUE(Sweep::Parse("Quokka_Slot[5].weight=8,16,2.5", v, error)) << error;
    EXPECT_EQ(v.table, "Quokka_Slot");
    EXPECT_EQ(v.row, 5);
    EXPECT_EQ(v.field, "weight");
    EXPECT_EQ(v.values[2], 2.5);
    const std::pair<const char*, const char*> bad[] = {
        {"slotCoinPops", "must read NAME=V1,V2"},        {"=1,2", "must read NAME=V1,V2"},
        {"feverSeconds=ten", "\"ten\" is not a number"}, {"feverSeconds=1,,2", "\"\" is not a number"},
        {"Quokka_Slot[x].weight=1", "TABLE[ID].FIELD"},  {"../etc[1].x=1", "TABLE[ID].FIELD"},
    };
    for (auto& [text, reason] : bad) {
        EXPECT_FALSE(Sweep::Parse(text, v, error)) << text;
        EXPECT_NE(error.find(reason), std::string::npos) << text << ": " << error;
    }
}

// Three values of a knob: one study each with the same players, one database holding them
// all, and one report whose charts Chromium draws (a picture is left to look at).
TEST_F(Study, ASweepPlaysEachValueWithTheSamePlayers) {
    const fs::path out = root / "sweep";
    Shell s =
        Sh(std::string(QUOKKA_BINARY) + " sim sweep --vary feverSeconds=10,20,40 --players 3 --days 1 " +
           "--paid-share 0.5 --seed 5 --profile " + (root / "quick.json").string() + " --data " +
           QUOKKA_DATA_DIR + " --no-progress --jobs 3 --out " + out.string());
    ASSERT_EQ(s.status, 0) << s.out;
    const fs::path db = out / "results.sqlite";
    EXPECT_EQ(Select(db, "SELECT point, name, value FROM points ORDER BY 1"),
              (std::vector<std::vector<std::string>>{
                  {"0", "feverSeconds", "10"}, {"1", "feverSeconds", "20"}, {"2", "feverSeconds", "40"}}));
    // Common random numbers: every point has the same players with the same seeds and kinds.
    auto players = Select(db, "SELECT point, group_concat(seed || ':' || paid) FROM "
                              "(SELECT * FROM players ORDER BY player) GROUP BY point ORDER BY 1");
    ASSERT_EQ(players.size(), 3u);
    EXPECT_EQ(players[0][1], players[1][1]);
    EXPECT_EQ(players[0][1], players[2][1]);
    // Each point played its own value.
    EXPECT_EQ(
        Select(db,
               "SELECT json_extract(value, '$.feverSeconds') FROM study WHERE key = 'tuning' ORDER BY point"),
        (std::vector<std::vector<std::string>>{{"10"}, {"20"}, {"40"}}));
    std::ifstream page(out / "report.html");
    const std::string html((std::istreambuf_iterator<char>(page)), {});
    EXPECT_NE(html.find("\"sweep\":[{"), std::string::npos);
    ASSERT_EQ(Sh("command -v chromium").status, 0) << "chromium is missing (scripts/setup.sh installs it)";
    const fs::path shots = fs::path(QUOKKA_BINARY).parent_path() / "test-output";
    fs::create_directories(shots);
    Shell b = Sh(std::string(QUOKKA_SOURCE_DIR) + "/report/browser-test.sh " +
                 (out / "report.html").string() + " " + (shots / "sim-sweep.png").string());
    EXPECT_EQ(b.status, 0) << b.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(b.out, m, std::regex(R"(charts drawn: (\d+) of (\d+))"))) << b.out;
    EXPECT_EQ(m[1].str(), m[2].str());
    EXPECT_TRUE(fs::exists(shots / "sim-sweep.png"));
}

namespace {
// The fenced block of the README whose text begins with `first`.
std::string ReadmeBlock(const std::string& first) {
    std::ifstream in(std::string(QUOKKA_SOURCE_DIR) + "/README.md");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const size_t at = text.find("\n" + first);
    if (at == std::string::npos) return "";
    const size_t end = text.find("\n```", at);
    return text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at);
}
} // namespace

// The README's Slurm recipe on one node (munge and Slurm started on ports of their own): its
// array job, merged, holds what one machine wrote.
TEST_F(Study, TheReadmesSlurmArrayMergesIntoTheOneMachineStudy) {
    ASSERT_EQ(first.status, 0) << first.out;
    const fs::path dir = root / "slurm";
    fs::create_directories(dir);
    const std::string job = ReadmeBlock("#!/bin/bash\n# sim-shard.sh");
    std::string submit = ReadmeBlock("# submit:");
    ASSERT_FALSE(job.empty()) << "the README's job script";
    ASSERT_FALSE(submit.empty()) << "the README's submission";
    std::ofstream(dir / "sim-shard.sh") << job;
    // The suite's study, in the recipe's variables.
    submit = std::regex_replace(submit, std::regex("export PLAYERS=[^\n]*"),
                                "export PLAYERS=4 DAYS=3 PROFILE=" + (root / "quick.json").string() +
                                    " PAID_SHARE=0.5 SEED=5");
    submit = std::regex_replace(submit, std::regex("SHARDS=[0-9]+ CPUS=[0-9]+"), "SHARDS=3 CPUS=2");
    std::ofstream(dir / "run.sh")
        << "set -e\ncd " << dir.string() << "\n"
        << submit << "\nfor i in $(seq 900); do [ -z \"$(squeue -h)\" ] && break; sleep 0.2; done\n";
    fs::create_directory_symlink(fs::path(QUOKKA_BINARY).parent_path(), dir / "build");
    Shell s = Sh(std::string(QUOKKA_SOURCE_DIR) + "/tests/sim/slurm/one-node.sh " +
                 (dir / "daemons").string() + " 4 bash " + (dir / "run.sh").string());
    if (s.status == 77) GTEST_SKIP() << s.out;
    ASSERT_EQ(s.status, 0) << s.out;
    ASSERT_TRUE(fs::exists(dir / "study" / "results.sqlite"))
        << Sh("cat " + (dir / "merge.log").string()).out;
    EXPECT_EQ(Dump(dir / "study"), baseline);
    EXPECT_EQ(Select(dir / "study" / "results.sqlite", "SELECT value FROM study WHERE key = 'shard'")[0][0],
              "merged 1/3,2/3,3/3");
}

// The same recipe with a time limit a shard cannot finish in: told before the limit, the
// shard stores the players it finished and queues itself again, the same command continues
// it, and the merge that waits for the array runs once it is done.
TEST_F(Study, ASlurmShardThatTimesOutIsRequeuedAndMergedWhole) {
    const fs::path dir = root / "slurm-timeout";
    fs::create_directories(dir);
    std::string job = ReadmeBlock("#!/bin/bash\n# sim-shard.sh");
    std::string submit = ReadmeBlock("# submit:");
    ASSERT_NE(job.find("--signal=B:TERM@300"), std::string::npos) << job;
    ASSERT_NE(submit.find("TIME=02:00:00"), std::string::npos) << submit;
    // A minute's limit, told 15 seconds before it. Slurm looks at its limits every 30 seconds
    // and tells a job that early, so each start of a shard plays 15 to 45 seconds, less than
    // the shard needs (about 50 seconds); one-node.sh lets a requeued job start again soon.
    job = std::regex_replace(job, std::regex("@300"), "@15");
    std::ofstream(dir / "sim-shard.sh") << job;
    std::ofstream(dir / "slow.json")
        << R"({"name": "slow", "sessionsPerDay": 2, "sessionMinutes": 40, "hours": [9, 18],
  "player": {"tapInterval": [0.25, 0.35], "watchFreeStepVideo": 1.0, "watchChanceVideo": 0.5}})";
    const std::string study =
        "--players 16 --days 3 --paid-share 0.5 --seed 9 --profile " + (dir / "slow.json").string();
    submit = std::regex_replace(submit, std::regex("export PLAYERS=[^\n]*"),
                                "export PLAYERS=16 DAYS=3 PROFILE=" + (dir / "slow.json").string() +
                                    " PAID_SHARE=0.5 SEED=9");
    submit = std::regex_replace(submit, std::regex("SHARDS=[0-9]+ CPUS=[0-9]+ TIME=[0-9:]+"),
                                "SHARDS=2 CPUS=1 TIME=1");
    std::ofstream(dir / "run.sh")
        << "set -e\ncd " << dir.string() << "\n"
        << submit << "\nfor i in $(seq 3000); do [ -z \"$(squeue -h)\" ] && break; sleep 0.2; done\n";
    fs::create_directory_symlink(fs::path(QUOKKA_BINARY).parent_path(), dir / "build");
    // The one-machine study, played meanwhile.
    std::thread alone([&] {
        Sh(std::string(QUOKKA_BINARY) + " sim " + study + " --data " + QUOKKA_DATA_DIR +
           " --jobs 2 --no-progress --out " + (dir / "alone").string());
    });
    Shell s = Sh(std::string(QUOKKA_SOURCE_DIR) + "/tests/sim/slurm/one-node.sh " +
                 (dir / "daemons").string() + " 2 bash " + (dir / "run.sh").string());
    alone.join();
    if (s.status == 77) GTEST_SKIP() << s.out;
    ASSERT_EQ(s.status, 0) << s.out;
    std::string logs;
    for (const char* shard : {"1", "2"})
        logs += Sh("cat " + (dir / "shards" / (std::string(shard) + ".log")).string()).out;
    EXPECT_NE(logs.find("the same command continues"), std::string::npos)
        << "a shard was stopped before its limit and went on after: " << logs;
    ASSERT_TRUE(fs::exists(dir / "study" / "results.sqlite"))
        << Sh("cat " + (dir / "merge.log").string()).out << logs;
    EXPECT_EQ(Dump(dir / "study"), Dump(dir / "alone"));
    EXPECT_EQ(Select(dir / "study" / "results.sqlite", "SELECT value FROM study WHERE key = 'shard'")[0][0],
              "merged 1/2,2/2");
}

// Several profiles take the players in turn, each player playing its own profile's schedule,
// and the report's first section gives each profile's day.
TEST_F(Study, APlayerMixPlaysEachProfileInTurn) {
    std::ofstream(root / "one-sitting.json")
        << R"({"name": "one-sitting", "sessionsPerDay": 1, "sessionMinutes": 0.5, "hours": [11]})";
    const fs::path out = root / "mix";
    Shell s = Sh(std::string(QUOKKA_BINARY) + " sim --players 4 --days 2 --seed 5 --profile " +
                 (root / "quick.json").string() + "," + (root / "one-sitting.json").string() + " --data " +
                 QUOKKA_DATA_DIR + " --no-progress --jobs 4 --out " + out.string());
    ASSERT_EQ(s.status, 0) << s.out;
    Profile quick, one;
    std::string error;
    ASSERT_TRUE(Profile::Load((root / "quick.json").string(), "", quick, error)) << error;
    ASSERT_TRUE(Profile::Load((root / "one-sitting.json").string(), "", one, error)) << error;
    auto players = Select(out / "results.sqlite", "SELECT player, profile, sessions FROM players ORDER BY 1");
    ASSERT_EQ(players.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const Profile& p = i % 2 ? one : quick;
        EXPECT_EQ(players[static_cast<size_t>(i)][1], p.name) << "player " << i;
        EXPECT_EQ(std::stoul(players[static_cast<size_t>(i)][2]), p.Schedule(PlayerSeed(5, i), 2).size())
            << "player " << i;
    }
    const nlohmann::json d = ReportData({"", (out / "results.sqlite").string(), QUOKKA_DATA_DIR}, error);
    std::set<std::string> groups;
    for (auto& k : d["kinds"])
        groups.insert(k["group"].get<std::string>());
    EXPECT_TRUE(groups.count("quick / all") && groups.count("one-sitting / all")) << d["kinds"].dump();
}
