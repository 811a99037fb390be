/*
 * Checks the SQLite store of a study's results: writing a player, deriving the day and cash-out
 * tables, guarding the study's parameters and merging shards. Each test works in a TempDir of its
 * own, and those that store players build them from Sitting, write them with WritePlayer and read
 * the tables back with Count over the store's own connection. CheckStudy ties a database to its
 * parameters, and Merge joins the shard directories into one store.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "sim/Results.h"

using namespace quokka::sim;
namespace fs = std::filesystem;

namespace {
// Removes its directory and all it holds at the end of the scope. Declare it before the Results
// that opens a file in it: locals are destroyed in reverse order, so the store goes before its
// directory.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/quokka-sim-test-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};

// Gives the first column of the first row, or -1 when there is no row or the SQL does not prepare:
// the statement is then null and stepping it returns an error code, not SQLITE_ROW. No real count
// can be -1.
int64_t Count(Results& r, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(r.Handle(), sql.c_str(), -1, &s, nullptr);
    int64_t n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    return n;
}

// Only the day, the index and the cash vary; the tests' expected numbers rest on the fixed figures
// here, so changing one changes them. The index moves the planned start by an hour: day 1, index 0
// begins at 86400 + 32400 = 118800.
SessionRecord Sitting(int day, int index, double cashStart, double cashEnd) {
    SessionRecord s;
    s.plan = {day, index, day * 86400 + 9 * 3600 + index * 3600, 180};
    s.start = "2027-01-04 09:00:00";
    s.run.start = PlayerState{100, cashStart, 40};
    s.run.end = PlayerState{250, cashEnd, 12};
    s.run.coinsEarned = 150;
    s.run.spins = {{5, 2}, {10, 1}};
    s.run.holeHits = {{2, 30}, {5, 18}};
    // Cash stands at cashStart in minute 1 and at cashEnd in minute 2, so an amount between the
    // two is first reached 120 seconds into the sitting.
    s.run.series = {{1, 120, cashStart, 30}, {2, 200, cashEnd, 20}};
    s.run.summary = "{}";
    return s;
}
} // namespace

TEST(Results, APlayerIsStoredWholeOrNotAtAll) {
    TempDir dir;
    Results r;
    std::string error;
    ASSERT_TRUE(r.Open((dir.path / "results.sqlite").string(), error)) << error;
    PlayerRecord p;
    p.player = 7;
    p.days = 2;
    p.profile = "steady";
    p.sessions = {Sitting(0, 0, 0, 1), Sitting(0, 1, 1, 2), Sitting(0, 1, 2, 3)}; // the third repeats a key
    EXPECT_FALSE(r.WritePlayer(p, error));
    EXPECT_NE(error.find("player 7"), std::string::npos) << error;
    EXPECT_NE(error.find("UNIQUE constraint failed: sessions"), std::string::npos) << error;
    for (const std::string& t : Results::Tables()) {
        // The study table holds the study's parameters, not a player's rows, so it says nothing
        // about whether the failed write was undone.
        if (t == "study") continue;
        EXPECT_EQ(Count(r, "SELECT count(*) FROM " + t), 0) << t;
    }
    EXPECT_TRUE(r.DonePlayers().empty());

    // Without the repeated key the same record must go in, which also shows that a refused write
    // leaves the store usable.
    p.sessions.pop_back();
    ASSERT_TRUE(r.WritePlayer(p, error)) << error;
    EXPECT_EQ(r.DonePlayers(), std::set<int>{7});
    EXPECT_EQ(Count(r, "SELECT count(*) FROM sessions"), 2);
    // Each sitting counts reward 5 twice and two sittings are stored: 2 * 2 = 4.
    EXPECT_EQ(Count(r, "SELECT sum(count) FROM slot_outcomes WHERE reward_id = 5"), 4);
    // A day without a sitting keeps the balances of the day before.
    EXPECT_EQ(Count(r, "SELECT sessions FROM player_days WHERE day = 1"), 0);
    // Sittings end with 250 coins, so day 1 must carry 250 over instead of showing 0.
    EXPECT_EQ(Count(r, "SELECT coins_end FROM player_days WHERE day = 1"), 250);
}

TEST(Results, CashOutSharesAreMarkedAtTheFirstMinuteThatReachesThem) {
    TempDir dir;
    Results r;
    std::string error;
    ASSERT_TRUE(r.Open((dir.path / "results.sqlite").string(), error)) << error;
    PlayerRecord p;
    p.player = 1;
    p.days = 2;
    p.profile = "steady";
    // 1% of $150 is $1.50: reached in the second minute of the first sitting; 10% ($15) in the next day's.
    p.sessions = {Sitting(0, 0, 0.5, 1.6), Sitting(1, 0, 1.6, 16)};
    ASSERT_TRUE(r.WritePlayer(p, error)) << error;
    // The highest balance, $16, is about 10.7% of $150, so no share above 10% may have a row.
    EXPECT_EQ(Count(r, "SELECT count(*) FROM cashout_targets WHERE target = 'cash'"), 2);
    // Day and offset are packed into one number to check both at once: day 0 gives 32400 + 120 =
    // 32520, while a row on day 1 would exceed 100000.
    EXPECT_EQ(Count(r, "SELECT day * 100000 + offset_seconds FROM cashout_targets WHERE share = 0.01"),
              9 * 3600 + 120);
    EXPECT_EQ(Count(r, "SELECT day FROM cashout_targets WHERE share = 0.1"), 1);
}

TEST(Results, AStudyIsContinuedOnlyWithItsOwnParameters) {
    TempDir dir;
    Results r;
    std::string error;
    ASSERT_TRUE(r.Open((dir.path / "results.sqlite").string(), error)) << error;
    // On a new store this call records the parameters that the calls below are compared with.
    ASSERT_TRUE(r.CheckStudy({{"players", "10"}, {"seed", "1"}, {"shard", "1/2"}}, error)) << error;
    // Another slice of the players is another study's: relabelled, a merge would take it for the other shard.
    EXPECT_FALSE(r.CheckStudy({{"players", "10"}, {"seed", "1"}, {"shard", "2/2"}}, error));
    EXPECT_NE(error.find("--shard was 1/2, now 2/2"), std::string::npos) << error;
    EXPECT_FALSE(r.CheckStudy({{"players", "10"}, {"seed", "2"}, {"shard", "1/2"}}, error));
    EXPECT_NE(error.find("--seed was 1, now 2"), std::string::npos) << error;
    EXPECT_FALSE(r.CheckStudy({{"players", "10"}, {"seed", "1"}}, error))
        << "a parameter left out is a change too";
    EXPECT_NE(error.find("--shard was 1/2, now (none)"), std::string::npos) << error;
    // More players grow the study; fewer are refused.
    EXPECT_TRUE(r.CheckStudy({{"players", "14"}, {"seed", "1"}, {"shard", "1/2"}}, error)) << error;
    // The larger count replaces the stored 10, which is why 12 is refused next although it is more
    // than the study began with.
    EXPECT_EQ(r.Study()["players"], "14");
    EXPECT_FALSE(r.CheckStudy({{"players", "12"}, {"seed", "1"}, {"shard", "1/2"}}, error));
    EXPECT_NE(error.find("--players 12 is fewer than the 14 this study holds"), std::string::npos) << error;
}

// A table whose columns stand in another order (an older or a newer build's) still gets
// each value in its own column, when a player is stored and when shards are merged.
TEST(Results, ValuesGoToTheirColumnsByName) {
    TempDir dir;
    std::string error;
    PlayerRecord p;
    p.player = 3;
    p.seed = 77;
    p.days = 1;
    p.profile = "steady";
    p.paid = true;
    p.sessions = {Sitting(0, 0, 0, 2)};
    for (const char* shard : {"a", "b"}) {
        fs::create_directories(dir.path / shard);
        Results r;
        ASSERT_TRUE(r.Open((dir.path / shard / "results.sqlite").string(), error)) << error;
        ASSERT_TRUE(
            r.CheckStudy({{"players", "4"}, {"shard", std::string(shard) == "a" ? "1/2" : "2/2"}}, error))
            << error;
    }
    {
        // Shard b's players table lists its columns backwards.
        sqlite3* db = nullptr;
        // The table is rebuilt over a plain connection before Results opens the file, with the
        // same column names in another order.
        ASSERT_EQ(sqlite3_open((dir.path / "b" / "results.sqlite").string().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "DROP TABLE players; CREATE TABLE players (cash_end REAL, coins_end REAL, "
                               "spins INTEGER, videos INTEGER, cash_earned REAL, coins_earned INTEGER, drops "
                               "INTEGER, seconds REAL, sessions INTEGER, days INTEGER, paid INTEGER, profile "
                               "TEXT, seed INTEGER, player INTEGER PRIMARY KEY)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        Results b;
        ASSERT_TRUE(b.Open((dir.path / "b" / "results.sqlite").string(), error)) << error;
        ASSERT_TRUE(b.WritePlayer(p, error)) << error;
        // Seed 77 and paid 1 read as one number, 77 * 10 + 1 = 771; the condition on profile
        // checks a third column.
        EXPECT_EQ(Count(b, "SELECT seed * 10 + paid FROM players WHERE profile = 'steady'"), 771);
    }
    Results merged;
    ASSERT_TRUE(merged.Open((dir.path / "merged.sqlite").string(), error)) << error;
    std::string partial;
    // Only player 3 is stored in either shard, so the merge succeeds just because gaps are
    // allowed, and partial tells what is absent.
    ASSERT_TRUE(merged.Merge({(dir.path / "a").string(), (dir.path / "b").string()}, Results::Gaps::Allow,
                             partial, error))
        << error;
    EXPECT_NE(partial.find("shard 1/2"), std::string::npos)
        << "shard a holds none of its players: " << partial;
    EXPECT_EQ(Count(merged, "SELECT seed * 10 + paid FROM players WHERE player = 3 AND profile = 'steady'"),
              771);
    EXPECT_EQ(Count(merged, "SELECT coins_end FROM players WHERE player = 3"), 250);
    EXPECT_EQ(Count(merged, "SELECT sessions FROM players WHERE player = 3"), 1);

    // A table without one of the columns refuses the player, naming it.
    ASSERT_EQ(sqlite3_exec(merged.Handle(), "DROP TABLE videos; CREATE TABLE videos (player INTEGER)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // A new number keeps player 3's stored keys from being the cause of the refusal.
    p.player = 4;
    EXPECT_FALSE(merged.WritePlayer(p, error));
    EXPECT_NE(error.find("has no column named day"), std::string::npos) << error;
    EXPECT_EQ(Count(merged, "SELECT count(*) FROM sessions WHERE player = 4"), 0);
}
