#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/base/Clock.h"
#include "engine/base/Debug.h"
#include "engine/store/PlayerPrefs.h"
#include "session/Session.h"
#include "session/SessionClock.h"

using namespace quokka;
using namespace quokka::engine;

namespace {

class GameTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("quokka-gametime-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        Debug::SetSink([](Debug::Level, std::string_view) {});
    }
    void TearDown() override {
        Debug::SetSink({});
        std::filesystem::remove_all(dir);
    }
    // Runs the program; its standard output, and the exit code in `code`.
    static std::string Quokka(const std::string& args, int& code, const std::string& errFile = "/dev/null") {
        std::string out;
        // Whether a post is answered depends on whatever listens on the machine's default
        // collector port, and how many arrive on the wall clock: no server answers here.
        FILE* p = popen(
            ("QUOKKA_GAMESDK_SERVER=http://127.0.0.1:1 " QUOKKA_BINARY " " + args + " 2>" + errFile).c_str(),
            "r");
        if (!p) return out;
        char buf[4096];
        while (size_t n = fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        int status = pclose(p);
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return out;
    }
    static std::string Slurp(const std::filesystem::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path dir;
};

// Nobody taps: the clocks alone move the game. Five minutes, quit, 23 hours closed, five minutes.
TEST_F(GameTimeTest, TwentyThreeHoursClosedBringANewGameDayAndTheBallsOfTheRegenerationRule) {
    session::SessionOptions options;
    options.dataDir = dir.string();
    options.startTicks = DateTime::FromParts(2027, 1, 5, 9, 0, 0).Ticks();
    std::string error;
    int64_t closedAt = 0;
    {
        session::Session session(options);
        ASSERT_TRUE(session.Open(error)) << error;
        // A player with 10 balls who watched 3 free-step videos and threw 7 balls today.
        PlayerPrefs::SetInt("cur_step_count", 10);
        PlayerPrefs::SetInt("watch_ad_add_step", 47);
        session.Start();
        while (session.Elapsed() < 300)
            session.Frame();
        // Below 50 balls the countdown runs: 60 s to the first ball, 61 s to each next. The
        // seconds left are cut to whole seconds and a ball comes when they show 0, that is
        // with less than one second left: 59 s after the start, then every 60 s. The game
        // scene starts a few frames into the run.
        int expected = 0;
        for (double t = 59; t <= 300 - 0.2; t += 60)
            ++expected;
        ASSERT_EQ(expected, 5);
        EXPECT_EQ(PlayerPrefs::GetInt("cur_step_count", -1), 10 + expected);
        EXPECT_EQ(PlayerPrefs::GetInt("login_days", -1), 1);
        PlayerPrefs::SetInt("throw_ball_count", 7);
        closedAt = session.DeviceTicks();
        EXPECT_NEAR(static_cast<double>(closedAt - options.startTicks), TimeSpan::FromSeconds(300).ticks,
                    TimeSpan::FromSeconds(1.0 / 60).ticks)
            << "the device clock ran on game time";
        session.Close();
    }
    options.startTicks = closedAt + TimeSpan::FromHours(23).ticks;
    {
        session::Session session(options);
        ASSERT_TRUE(session.Open(error)) << error;
        session.Start();
        while (session.Elapsed() < 300)
            session.Frame();
        // 23 hours are more than a game day (22 hours) since the first launch began it.
        EXPECT_EQ(PlayerPrefs::GetInt("login_days", -1), 2);
        EXPECT_EQ(PlayerPrefs::GetInt("watch_ad_add_step", -1), 50) << "the daily video grants are back";
        EXPECT_EQ(PlayerPrefs::GetInt("throw_ball_count", -1), 0) << "the daily tasks were reset";
        // The catch-up gives one ball per full minute closed, up to the cap of 50.
        EXPECT_EQ(PlayerPrefs::GetInt("cur_step_count", -1), 50);
        EXPECT_EQ(PlayerPrefs::GetString("free_step_refresh_time", "x"), "")
            << "at the cap nothing is pending";
        session.Close();
    }
}

TEST_F(GameTimeTest, TheSameSeedTwiceOnFreshPlayersGivesTheSameSummary) {
    int code = -1;
    const std::string args = "run --time 90s --seed 11 --start \"2027-01-05 09:12:30\" --json";
    std::string a = Quokka(args, code);
    ASSERT_EQ(code, 0);
    std::string b = Quokka(args, code);
    ASSERT_EQ(code, 0);
    auto withoutWall = [](std::string s) {
        auto at = s.find("\"wall_seconds\":");
        if (at != std::string::npos) s.erase(at, s.find(',', at) - at);
        return s;
    };
    ASSERT_NE(a.find("\"drops\":"), std::string::npos) << a;
    EXPECT_EQ(withoutWall(a), withoutWall(b));
}

TEST_F(GameTimeTest, RelaunchesAfterAGapAndALaterRunOnTheDirectoryContinueTheSamePlayer) {
    int code = -1;
    // Two launches 23 hours apart: a second game day, reported in the summary.
    auto series = dir.parent_path() / (dir.filename().string() + ".csv");
    std::string a =
        Quokka("run --time 60s --sessions 2 --gap 23h --seed 4 --start \"2027-01-05 09:00\" --json "
               "--series " +
                   series.string() + " --keep " + dir.string(),
               code);
    ASSERT_EQ(code, 0) << a;
    auto has = [](const std::string& json, const std::string& part) {
        return json.find(part) != std::string::npos;
    };
    EXPECT_TRUE(has(a, "\"sessions\":2,")) << a;
    EXPECT_TRUE(has(a, "\"game_days_passed\":1,")) << a;
    EXPECT_TRUE(has(a, "\"start\":{\"coins\":0,")) << a;
    std::string rows = Slurp(series);
    std::filesystem::remove(series);
    EXPECT_EQ(rows.rfind("minute,coins,cash,balls,chances,gauge,fever,drops\n1,", 0), 0u) << rows;
    EXPECT_NE(rows.find("\n2,"), std::string::npos) << "a row per game minute over both launches: " << rows;
    // The same directory a day later: the stored player goes on, and says so first.
    auto err = dir.parent_path() / (dir.filename().string() + ".err");
    std::string b =
        Quokka("run --time 30s --seed 4 --start \"2027-01-07 09:00\" --json --data-dir " + dir.string(), code,
               err.string());
    ASSERT_EQ(code, 0) << b;
    EXPECT_EQ(Slurp(err).rfind("continuing the player in " + dir.string() + ": login day 2,", 0), 0u)
        << Slurp(err);
    std::filesystem::remove(err);
    EXPECT_TRUE(has(b, "\"game_days_passed\":1,")) << b;
    EXPECT_TRUE(has(b, "\"login_days\":3,")) << b;
}

TEST_F(GameTimeTest, ASecondProcessOnTheSameDataDirectoryIsRefusedAndADeadOwnerDoesNotBlock) {
    std::filesystem::create_directories(dir);
    pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        int devnull = ::open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execl(QUOKKA_BINARY, QUOKKA_BINARY, "run", "--data-dir", dir.c_str(), "--time", "7d", nullptr);
        _exit(127);
    }
    // Wait until the first one holds the directory.
    auto lock = dir / "quokka.lock";
    for (int i = 0; i < 500 && Slurp(lock).find(std::to_string(first)) == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(Slurp(lock).find(std::to_string(first)), std::string::npos);

    int code = -1;
    auto err = dir.parent_path() / (dir.filename().string() + ".err");
    Quokka("run --time 10s --data-dir " + dir.string(), code, err.string());
    EXPECT_EQ(code, 2);
    EXPECT_EQ(Slurp(err),
              "quokka: " + dir.string() + " is in use by process " + std::to_string(first) + "\n");
    Quokka("reset --yes --data-dir " + dir.string(), code, err.string());
    EXPECT_EQ(code, 2) << "reset waits its turn too";

    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    Quokka("run --time 10s --data-dir " + dir.string(), code, err.string());
    EXPECT_EQ(code, 0) << Slurp(err);
    std::filesystem::remove(err);
}

} // namespace
