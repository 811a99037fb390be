/*
 * Checks PlayerPrefs in ordinary use and across killed processes, and the date, clock, random and
 * resource helpers beside it. Store tests write, close or kill, and then reopen the same file, so
 * what they compare has passed through the disk. The kill tests do their writing in a forked child
 * that opens the store itself, which needs the parent's store to be closed at that moment. The
 * engine parts are static, so tests set the seed, clock source or resource root they depend on.
 */
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "engine/base/DateTime.h"
#include "engine/base/Random.h"
#include "engine/base/Resources.h"

#include <fstream>
#include <functional>

using namespace quokka::engine;
using quokka::test::EngineTest;

using Prefs = EngineTest;

TEST_F(Prefs, TypedValuesDefaultsAndReopen) {
    std::string path = (dir / "p.sqlite").string();
    PlayerPrefs::Open(path);
    EXPECT_EQ(PlayerPrefs::GetInt("n", 7), 7);
    PlayerPrefs::SetInt("n", -3);
    PlayerPrefs::SetFloat("f", 0.1f);
    // The explicit length keeps the zero byte: built from the literal alone, the string would end
    // after "a". All four bytes must survive the reopen.
    PlayerPrefs::SetString("s", std::string("a\0b;", 4));
    PlayerPrefs::SetInt("gone", 1);
    PlayerPrefs::DeleteKey("gone");
    EXPECT_EQ(PlayerPrefs::GetString("n", "def"), "def") << "a key read as another type gives the default";
    PlayerPrefs::Close();
    PlayerPrefs::Open(path);
    EXPECT_EQ(PlayerPrefs::GetInt("n", 0), -3);
    // Compared exactly, so storing the float must not round it or pass it through a shortened
    // text.
    EXPECT_EQ(PlayerPrefs::GetFloat("f", 0), 0.1f);
    EXPECT_EQ(PlayerPrefs::GetString("s"), std::string("a\0b;", 4));
    EXPECT_FALSE(PlayerPrefs::HasKey("gone"));
    // Closing and reopening after this shows that the removal itself reached the file, not just
    // the values in memory.
    PlayerPrefs::DeleteAll();
    PlayerPrefs::Close();
    PlayerPrefs::Open(path);
    EXPECT_FALSE(PlayerPrefs::HasKey("n"));
}

// Readers skip their work while the generation stands still: every change must move it.
TEST_F(Prefs, EveryChangeMovesTheGenerationAndNoReadDoes) {
    std::string path = (dir / "g.sqlite").string();
    PlayerPrefs::Open(path);
    // The entries run in order on one store and build on each other: the second sets the value
    // already there, and "delete" needs the "n" set before it.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"set int", [] { PlayerPrefs::SetInt("n", 1); }},
        {"same int again", [] { PlayerPrefs::SetInt("n", 1); }},
        {"set float", [] { PlayerPrefs::SetFloat("f", 1); }},
        {"set string", [] { PlayerPrefs::SetString("s", "x"); }},
        {"delete", [] { PlayerPrefs::DeleteKey("n"); }},
        {"delete all", [] { PlayerPrefs::DeleteAll(); }},
        {"reopen",
         [&] {
             PlayerPrefs::Close();
             PlayerPrefs::Open(path);
         }},
    };
    for (const auto& [what, change] : changes) {
        uint64_t before = PlayerPrefs::Generation();
        change();
        EXPECT_NE(PlayerPrefs::Generation(), before) << what;
        // Taken again after the change, so the reads below are measured alone. CommitFrame belongs
        // with them: it writes out pending changes but alters no value a reader could see.
        before = PlayerPrefs::Generation();
        PlayerPrefs::GetInt("n");
        PlayerPrefs::GetString("s");
        PlayerPrefs::HasKey("f");
        PlayerPrefs::CommitFrame();
        EXPECT_EQ(PlayerPrefs::Generation(), before) << "reads and commits after " << what;
    }
}

// A child process writes and is killed; the parent reopens the store.
static void RunAndKill(const std::string& path, const std::function<void()>& body) {
    // The caller must have closed its store by now, since an SQLite connection must not be used
    // across a fork.
    pid_t pid = fork();
    if (pid == 0) {
        PlayerPrefs::Open(path);
        body();
        // SIGKILL cannot be caught, so no close, destructor or exit handler runs and the files
        // hold only what the body had already written. Should the child reach _exit instead,
        // WIFSIGNALED is false and the test fails.
        kill(getpid(), SIGKILL);
        _exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
}

TEST_F(Prefs, NothingSavedIsLostWhenTheProcessIsKilled) {
    std::string path = (dir / "k.sqlite").string();
    PlayerPrefs::Close();
    // Each key stops at another stage: "saved" is followed by Save, "frame" by the end of a frame,
    // and "unsaved" by nothing before the kill.
    RunAndKill(path, [] {
        PlayerPrefs::SetInt("saved", 1);
        PlayerPrefs::Save();
        PlayerPrefs::SetInt("frame", 2);
        Engine::Frame(0.016f); // end of frame commits
        PlayerPrefs::SetInt("unsaved", 3);
    });
    PlayerPrefs::Open(path);
    EXPECT_EQ(PlayerPrefs::GetInt("saved", 0), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("frame", 0), 2);
    EXPECT_FALSE(PlayerPrefs::HasKey("unsaved")) << "only the current frame's writes may be lost";
}

// Whether another connection can read the store's value of "n" now.
static bool OthersRead(const std::string& path) {
    sqlite3* db = nullptr;
    bool read = false;
    // SQLite does not read the file on opening, so a lock held by another connection shows up only
    // in the prepare or the step; either one failing means false.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        read = sqlite3_prepare_v2(db, "SELECT ivalue FROM prefs WHERE key = 'n'", -1, &st, nullptr) ==
                   SQLITE_OK &&
               sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
    }
    // Closed even when the open failed, since SQLite usually hands out a handle then too; closing
    // null does nothing.
    sqlite3_close(db);
    return read;
}

// A store held for the whole run keeps other readers out while it is open, and keeps what
// the frames wrote when the process is killed, as the shared one does.
TEST_F(Prefs, AStoreHeldForTheRunKeepsOthersOutAndWhatTheFramesWrote) {
    for (bool held : {false, true}) {
        // Set before Open and inherited by the forked child, so both processes open the store in
        // the same mode. It is removed at the end of the round so that later tests do not run with
        // it.
        if (held) ::setenv("QUOKKA_STORE_EXCLUSIVE", "1", 1);
        std::string path = (dir / (held ? "held.sqlite" : "shared.sqlite")).string();
        PlayerPrefs::Open(path);
        PlayerPrefs::SetInt("n", 5);
        Engine::Frame(0.016f);
        EXPECT_EQ(OthersRead(path), !held) << (held ? "held" : "shared");
        // Closing must let other readers in again, and it also leaves the store free for the child
        // that opens it next.
        PlayerPrefs::Close();
        EXPECT_TRUE(OthersRead(path)) << "closed";
        RunAndKill(path, [] {
            PlayerPrefs::SetInt("frame", 2);
            Engine::Frame(0.016f);
            PlayerPrefs::SetInt("unsaved", 3);
        });
        PlayerPrefs::Open(path);
        // Written by the parent before the child ran, so the child's kill must not cost older
        // values either.
        EXPECT_EQ(PlayerPrefs::GetInt("n", 0), 5);
        EXPECT_EQ(PlayerPrefs::GetInt("frame", 0), 2);
        EXPECT_FALSE(PlayerPrefs::HasKey("unsaved"));
        PlayerPrefs::Close();
        ::unsetenv("QUOKKA_STORE_EXCLUSIVE");
    }
}

TEST(DateTimeTest, CalendarTicksAndTexts) {
    DateTime t = DateTime::FromParts(2026, 12, 23, 19, 5, 3);
    EXPECT_EQ(t.Year(), 2026);
    EXPECT_EQ(t.Month(), 12);
    EXPECT_EQ(t.Day(), 23);
    EXPECT_EQ(t.Hour(), 19);
    EXPECT_EQ(t.DayOfWeek(), 3); // a Wednesday
    EXPECT_EQ(t.ToShortDateString(), "12/23/2026");
    EXPECT_EQ(t.ToShortTimeString(), "7:05 PM");
    EXPECT_EQ(DateTime::FromParts(1970, 1, 1).Ticks(), kUnixEpochTicks);
    EXPECT_EQ(DateTime::FromParts(1, 1, 1).Ticks(), 0);
    // 2024 is a leap year, so the day before 1 March is 29 February.
    EXPECT_EQ(DateTime::FromParts(2024, 3, 1).AddDays(-1).Day(), 29);
    EXPECT_EQ(DateTime::ParseTicks(std::to_string(t.Ticks()))->Ticks(), t.Ticks());
    // The whole text has to be a number: digits followed by anything else give no value, and
    // neither does an empty text.
    EXPECT_FALSE(DateTime::ParseTicks("12x"));
    EXPECT_FALSE(DateTime::ParseTicks(""));
    // The sum crosses midnight, from 19:05 on the 23rd to 17:05 on the 24th, and the difference
    // must still be 22 hours.
    EXPECT_EQ((t.AddHours(22) - t).TotalHours(), 22);
}

TEST(DateTimeTest, DayOfTheYearCountsFromOneOnTheFirstOfJanuary) {
    struct Case {
        int year, month, day, dayOfYear;
    };
    // 1 March is day 31 + 28 + 1 = 60 in a common year and 61 in the leap year 2028. 2100 divides
    // by 100 but not by 400, so it is a common year and gives 60 again. The time 23:59:59 shows
    // that a late hour does not push the count to the next day.
    for (Case c : {Case{2027, 1, 1, 1}, Case{2027, 1, 31, 31}, Case{2027, 3, 1, 60}, Case{2028, 3, 1, 61},
                   Case{2027, 12, 31, 365}, Case{2028, 12, 31, 366}, Case{2100, 3, 1, 60}})
        EXPECT_EQ(DateTime::FromParts(c.year, c.month, c.day, 23, 59, 59).DayOfYear(), c.dayOfYear)
            << c.year << "-" << c.month << "-" << c.day;
}

TEST_F(Prefs, SecureClockNeverGoesBackAndPersists) {
    DateTime device = DateTime::FromParts(2026, 6, 1, 12, 0, 0);
    // Captures device by reference, so assigning to it later changes what the local clock reports.
    Clock::SetLocalSource([&] { return device; });
    SecureClock::Reset();
    DateTime first = SecureClock::Now();
    EXPECT_GE(first.Ticks(), device.Ticks());
    SecureClock::Persist();
    device = device.AddDays(-3); // the player winds the clock back and restarts
    // Reset plays the restart. The device now says 29 May, so only the time stored by Persist can
    // keep Now() from falling behind first.
    SecureClock::Reset();
    EXPECT_GE(SecureClock::Now().Ticks(), first.Ticks());
    DateTime fixed = DateTime::FromParts(2030, 1, 1);
    SecureClock::SetSource([&] { return fixed; });
    EXPECT_EQ(SecureClock::Now(), fixed);
}

TEST(RandomTest, SeededRangesRepeatAndStayInBounds) {
    Random::InitState(42);
    std::vector<int> a;
    for (int i = 0; i < 1000; ++i)
        a.push_back(Random::Range(0, 3));
    Random::InitState(42);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(Random::Range(0, 3), a[static_cast<size_t>(i)]);
    // The upper bound of the integer range is left out: Range(0, 3) gives 0, 1 and 2, and 1000
    // draws are enough to meet both ends. An empty range such as (5, 5) gives its lower bound.
    EXPECT_EQ(*std::min_element(a.begin(), a.end()), 0);
    EXPECT_EQ(*std::max_element(a.begin(), a.end()), 2);
    EXPECT_EQ(Random::Range(5, 5), 5);
    for (int i = 0; i < 1000; ++i) {
        float f = Random::Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
    }
}

TEST(ResourcesTest, TextAndMissing) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    std::string root = ::testing::TempDir() + "/res-" + std::to_string(getpid());
    std::filesystem::create_directories(root + "/JsonFile");
    std::ofstream(root + "/JsonFile/T.json") << "[1]";
    // A tiny 8 kHz mono 16-bit WAV of 4000 samples: half a second.
    std::string wav = "RIFF____WAVEfmt ";
    // Writes the lowest byte first, as WAV requires, whatever the byte order of the host. The
    // braces build the string from single characters, so zero bytes are kept.
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // In order: a format block of 16 bytes, PCM, one channel, 8000 samples a second, 8000 * 2 =
    // 16000 bytes a second, 2 bytes a sample and 16 bits.
    wav += le32(16) + le16(1) + le16(1) + le32(8000) + le32(16000) + le16(2) + le16(16);
    // 8000 bytes at 2 bytes a sample are 4000 samples, and 4000 / 8000 gives the 0.5 seconds
    // expected below.
    wav += "data" + le32(8000) + std::string(8000, '\0');
    std::filesystem::create_directories(root + "/SFX");
    std::ofstream(root + "/SFX/Beep.wav", std::ios::binary) << wav;
    Resources::SetRoot(root);
    // Resources are named without their extension: "JsonFile/T" finds T.json, and "SFX/Beep" finds
    // Beep.wav.
    EXPECT_EQ(Resources::LoadText("JsonFile/T"), "[1]");
    EXPECT_FALSE(Resources::LoadText("JsonFile/Missing"));
    EXPECT_FALSE(Resources::LoadText("../etc/passwd"));
    auto clip = Resources::LoadAudio("SFX/Beep");
    ASSERT_TRUE(clip);
    EXPECT_FLOAT_EQ(clip->Length(), 0.5f);
    EXPECT_FALSE(Resources::LoadAudio("SFX/None"));
    // The root is shared by the whole process, so it is pointed back at the real data before the
    // temporary folder goes.
    Resources::SetRoot(QUOKKA_DATA_DIR);
    std::filesystem::remove_all(root);
}
