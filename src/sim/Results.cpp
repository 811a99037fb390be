/*
 * Stores simulated players in an SQLite database and reads, exports, dumps and merges such
 * databases. Open connects and creates missing tables, CheckStudy ties the database to one set of
 * parameters, and WritePlayer replaces a player's rows in one transaction. Within it
 * WritePlayerRows walks the sittings in order, carrying balances forward and summing days and
 * totals, and the Insert helpers bind values to the statements of PlayerInserts. Merge checks the
 * shards through their own Results objects, then copies each one's tables over an attached
 * database. The column lists, the question marks and the order of the bind calls must change
 * together.
 */
#include "sim/Results.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/base/ParseNumber.h"
#include "sim/Study.h"

namespace quokka::sim {
namespace fs = std::filesystem;

namespace {
// Run at each Open, which IF NOT EXISTS allows. It does not alter a table that is already there,
// so one with other columns keeps them and PlayerInserts::Error reports it. Columns without NOT
// NULL hold state that a sitting may not report. Days count from 0, and a player's rows are tied
// together by the player number alone.
const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS study (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS players (
  player INTEGER PRIMARY KEY, seed INTEGER NOT NULL, profile TEXT NOT NULL, paid INTEGER NOT NULL,
  days INTEGER NOT NULL, sessions INTEGER NOT NULL, seconds REAL NOT NULL, drops INTEGER NOT NULL,
  coins_earned INTEGER NOT NULL, cash_earned REAL NOT NULL, videos INTEGER NOT NULL, spins INTEGER NOT NULL,
  coins_end REAL, cash_end REAL);
CREATE TABLE IF NOT EXISTS player_days (
  player INTEGER NOT NULL, day INTEGER NOT NULL, sessions INTEGER NOT NULL, seconds REAL NOT NULL,
  login_days INTEGER, drops INTEGER NOT NULL, coins_earned INTEGER NOT NULL, cash_earned REAL NOT NULL,
  videos INTEGER NOT NULL, spins INTEGER NOT NULL, fevers INTEGER NOT NULL, tasks INTEGER NOT NULL,
  lucky_spins INTEGER NOT NULL, regenerated INTEGER NOT NULL, no_ball_seconds REAL NOT NULL,
  out_of_balls_sessions INTEGER NOT NULL, coins_end REAL, cash_end REAL, balls_end INTEGER,
  chances_end INTEGER, caps_hit TEXT NOT NULL, PRIMARY KEY (player, day));
CREATE TABLE IF NOT EXISTS sessions (
  player INTEGER NOT NULL, day INTEGER NOT NULL, session INTEGER NOT NULL, start TEXT NOT NULL,
  start_offset INTEGER NOT NULL, seconds REAL NOT NULL, seed INTEGER NOT NULL,
  coins_start REAL, coins_end REAL, cash_start REAL, cash_end REAL, balls_start INTEGER, balls_end INTEGER,
  chances_start INTEGER, chances_end INTEGER, gauge_start INTEGER, gauge_end INTEGER,
  level_start INTEGER, level_end INTEGER, login_days_start INTEGER, login_days_end INTEGER,
  drops INTEGER NOT NULL, coins_earned INTEGER NOT NULL, cash_earned REAL NOT NULL, spins INTEGER NOT NULL,
  fevers INTEGER NOT NULL, videos INTEGER NOT NULL, regenerated INTEGER NOT NULL, tasks INTEGER NOT NULL,
  lucky_spins INTEGER NOT NULL, no_ball_seconds REAL NOT NULL, game_days_passed INTEGER NOT NULL,
  windfall_holes INTEGER NOT NULL, basket INTEGER NOT NULL, catch_all INTEGER NOT NULL,
  caps_hit TEXT NOT NULL, summary TEXT NOT NULL, PRIMARY KEY (player, day, session));
CREATE TABLE IF NOT EXISTS slot_outcomes (
  player INTEGER NOT NULL, day INTEGER NOT NULL, session INTEGER NOT NULL, reward_id INTEGER NOT NULL,
  count INTEGER NOT NULL, PRIMARY KEY (player, day, session, reward_id));
CREATE TABLE IF NOT EXISTS hole_hits (
  player INTEGER NOT NULL, day INTEGER NOT NULL, session INTEGER NOT NULL, ratio INTEGER NOT NULL,
  count INTEGER NOT NULL, coins INTEGER, PRIMARY KEY (player, day, session, ratio));
CREATE TABLE IF NOT EXISTS videos (
  player INTEGER NOT NULL, day INTEGER NOT NULL, session INTEGER NOT NULL, kind TEXT NOT NULL,
  count INTEGER NOT NULL, PRIMARY KEY (player, day, session, kind));
CREATE TABLE IF NOT EXISTS minutes (
  player INTEGER NOT NULL, day INTEGER NOT NULL, session INTEGER NOT NULL, minute INTEGER NOT NULL,
  coins REAL, cash REAL, balls INTEGER, chances INTEGER, gauge INTEGER, fever INTEGER, drops INTEGER,
  PRIMARY KEY (player, day, session, minute));
CREATE TABLE IF NOT EXISTS cashout_targets (
  player INTEGER NOT NULL, target TEXT NOT NULL, share REAL NOT NULL, amount REAL NOT NULL,
  day INTEGER NOT NULL, session INTEGER NOT NULL, offset_seconds INTEGER NOT NULL,
  PRIMARY KEY (player, target, share));
CREATE TABLE IF NOT EXISTS timings (
  player INTEGER NOT NULL, day INTEGER NOT NULL, session INTEGER NOT NULL, game_seconds REAL NOT NULL,
  wall_seconds REAL NOT NULL, cpu_seconds REAL NOT NULL, PRIMARY KEY (player, day, session));
)sql";

// A prepared statement that binds in order and resets after each step.
class Stmt {
public:
    // A statement that fails to prepare leaves the handle null, which operator bool reports; the
    // message is copied at once.
    Stmt(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &mStmt, nullptr) != SQLITE_OK) mPrepareError = sqlite3_errmsg(db);
    }
    // Finalizing a null handle does nothing, so a failed statement needs no special case.
    ~Stmt() { sqlite3_finalize(mStmt); }
    explicit operator bool() const { return mStmt != nullptr; }
    // Why it did not prepare (the next statement prepared clears the database's message).
    const std::string& PrepareError() const { return mPrepareError; }
    // Each bind call returns the statement for chaining and takes the next question mark. SQLite
    // counts parameters from 1, hence the increment before use.
    Stmt& Int(int64_t v) {
        sqlite3_bind_int64(mStmt, ++mIndex, v);
        return *this;
    }
    Stmt& Real(double v) {
        sqlite3_bind_double(mStmt, ++mIndex, v);
        return *this;
    }
    Stmt& Text(const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the text during the call. Callers pass temporaries,
        // such as the result of Caps, that are gone before Run.
        sqlite3_bind_text(mStmt, ++mIndex, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& Null() {
        sqlite3_bind_null(mStmt, ++mIndex);
        return *this;
    }
    // Binds NULL when the value is not known and ignores v then; otherwise the type of v decides
    // between REAL and INTEGER.
    template <class T> Stmt& Opt(bool has, T v) {
        if (!has) return Null();
        if constexpr (std::is_floating_point_v<T>)
            return Real(v);
        else
            return Int(v);
    }
    // Executes the bound statement and makes it ready for the next row. True only for a statement
    // that finishes without returning rows, as an INSERT or DELETE does; the result is kept before
    // the reset.
    bool Run() {
        int rc = sqlite3_step(mStmt);
        sqlite3_reset(mStmt);
        sqlite3_clear_bindings(mStmt);
        // The next bind starts again at the first question mark. Without this a second row would
        // bind past the end.
        mIndex = 0;
        return rc == SQLITE_DONE;
    }
    // For queries, whose rows are stepped through directly instead of with Run.
    sqlite3_stmt* Raw() { return mStmt; }

private:
    sqlite3_stmt* mStmt = nullptr;
    // Number of the last parameter bound, 0 before the first.
    int mIndex = 0;
    std::string mPrepareError;
};

// Joins with commas, with none before the first. No caps give an empty string, which the NOT NULL
// column caps_hit accepts.
std::string Caps(const std::vector<std::string>& caps) {
    std::string out;
    for (auto& c : caps)
        out += (out.empty() ? "" : ",") + c;
    return out;
}

// One result cell as CSV text. A value with a comma, quote or line feed is put in quotes with
// inner quotes doubled, so 6"x becomes "6""x". NULL and an empty string both come out empty.
std::string CsvCell(sqlite3_stmt* s, int c) {
    // Tested first because the text pointer of a NULL is null and cannot make a string.
    if (sqlite3_column_type(s, c) == SQLITE_NULL) return "";
    std::string v = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
    if (v.find_first_of(",\"\n") == std::string::npos) return v;
    std::string q = "\"";
    for (char ch : v)
        q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return q + "\"";
}

// A table's columns in this build's schema, as SQL lists them.
std::string Columns(sqlite3* db, const std::string& table) {
    // Merge lists these names on both sides of its copy, so values go by column name. If the
    // statement does not prepare, the result is empty.
    std::string out;
    Stmt s(db, fmt::format("PRAGMA main.table_info({})", table).c_str());
    while (s && sqlite3_step(s.Raw()) == SQLITE_ROW)
        out += (out.empty() ? "" : ", ") +
               std::string(reinterpret_cast<const char*>(sqlite3_column_text(s.Raw(), 1)));
    return out;
}

// The statements that write one player, prepared once for all its sittings. Each names its
// columns, so that a table with other columns refuses the row rather than shifting it.
struct PlayerInserts {
    // Each question mark is filled by position in the matching Insert function, so a new column
    // needs a place in the list, one more mark and a bind call at the same position.
    explicit PlayerInserts(sqlite3* db)
        : sessions(db,
                   "INSERT INTO sessions (player, day, session, start, start_offset, seconds, seed, "
                   "coins_start, coins_end, cash_start, cash_end, balls_start, balls_end, chances_start, "
                   "chances_end, gauge_start, gauge_end, level_start, level_end, login_days_start, "
                   "login_days_end, drops, coins_earned, cash_earned, spins, fevers, videos, regenerated, "
                   "tasks, lucky_spins, no_ball_seconds, game_days_passed, windfall_holes, basket, "
                   "catch_all, caps_hit, summary) VALUES (?,?,?,?,?,?,?, ?,?,?,?,?,?,?,?,?,?,?,?,?,?, "
                   "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
          slotOutcomes(db, "INSERT INTO slot_outcomes (player, day, session, reward_id, count) "
                           "VALUES (?,?,?,?,?)"),
          holeHits(db,
                   "INSERT INTO hole_hits (player, day, session, ratio, count, coins) VALUES (?,?,?,?,?,?)"),
          videos(db, "INSERT INTO videos (player, day, session, kind, count) VALUES (?,?,?,?,?)"),
          minutes(db,
                  "INSERT INTO minutes (player, day, session, minute, coins, cash, balls, chances, gauge, "
                  "fever, drops) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
          timings(db, "INSERT INTO timings (player, day, session, game_seconds, wall_seconds, cpu_seconds) "
                      "VALUES (?,?,?,?,?,?)"),
          playerDays(db,
                     "INSERT INTO player_days (player, day, sessions, seconds, login_days, drops, "
                     "coins_earned, cash_earned, videos, spins, fevers, tasks, lucky_spins, regenerated, "
                     "no_ball_seconds, out_of_balls_sessions, coins_end, cash_end, balls_end, chances_end, "
                     "caps_hit) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
          cashoutTargets(db, "INSERT INTO cashout_targets (player, target, share, amount, day, session, "
                             "offset_seconds) VALUES (?,?,?,?,?,?,?)"),
          players(db, "INSERT INTO players (player, seed, profile, paid, days, sessions, seconds, drops, "
                      "coins_earned, cash_earned, videos, spins, coins_end, cash_end) "
                      "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)") {}
    // Why one did not prepare (a table without a column named); empty when all did.
    std::string Error() const {
        // Reports the first statement that failed. The fallback text keeps the result from being
        // empty in that case, since WritePlayer reads empty as success.
        for (const Stmt* s : {&sessions, &slotOutcomes, &holeHits, &videos, &minutes, &timings, &playerDays,
                              &cashoutTargets, &players})
            if (!*s) return s->PrepareError().empty() ? std::string("cannot prepare") : s->PrepareError();
        return "";
    }
    Stmt sessions, slotOutcomes, holeHits, videos, minutes, timings, playerDays, cashoutTargets, players;
};

// A sitting's state at its start and end; where its summary does not report them, the
// balances carried from the sitting before and what it earned.
struct Balances {
    PlayerState start, end;
    bool full = false; // both reported: the state beyond the balances is known
};

// Fills in what the run did not report. Carried coins of 100 and 40 earned give a start of 100 and
// an end of 140; if the run reports a start of 90 but no end, the end is 130.
Balances SittingBalances(const RunResult& r, double coins, double cash) {
    Balances b;
    // One missing side is enough to make the sitting not full: the fields beyond coins and cash
    // would then be defaults, not measurements.
    b.full = r.start && r.end;
    b.start = r.start.value_or(PlayerState{coins, cash});
    // Builds on b.start, so it has to come after the line above.
    b.end = r.end.value_or(PlayerState{b.start.coins + r.coinsEarned, b.start.cash + r.cashEarned});
    return b;
}

// The outcomes are counted by id; their sum is the number of spins.
int Spins(const RunResult& r) {
    int spins = 0;
    for (auto& [id, n] : r.spins)
        spins += n;
    return spins;
}

// What a player did in one game day, summed over its sittings.
struct DayTotals {
    int sessions = 0;
    double seconds = 0, cashEarned = 0, noBall = 0;
    int64_t drops = 0, coinsEarned = 0;
    int videos = 0, spins = 0, fevers = 0, tasks = 0, lucky = 0, regen = 0, outOfBalls = 0;
    // Whether the day's last sitting reported its whole state. InsertPlayerDays writes NULL for
    // balls, chances and login days otherwise.
    bool hasState = false;
    PlayerState end;
    // A set, so a cap hit in several sittings is named once and the stored text has a fixed order.
    std::set<std::string> caps;

    // Has to be called in the order the sittings were played: sums do not mind, but `end` and
    // `hasState` are simply overwritten, so the last call decides the day's closing state.
    void Add(const SessionRecord& s, const Balances& b, int sittingSpins) {
        const RunResult& r = s.run;
        ++sessions;
        // The planned length, not the measured wall time, which goes to the timings table alone.
        seconds += s.plan.seconds;
        drops += r.drops;
        coinsEarned += r.coinsEarned;
        cashEarned += r.cashEarned;
        videos += r.videos;
        spins += sittingSpins;
        fevers += r.fevers;
        tasks += r.tasks;
        lucky += r.luckySpins;
        regen += r.regenerated;
        noBall += r.noBallSeconds;
        // The comparison adds 1 for a sitting that had any time without a ball, however long.
        outOfBalls += r.noBallSeconds > 0;
        hasState = b.full;
        end = b.end;
        caps.insert(r.capsHit.begin(), r.capsHit.end());
    }
};

// What a player did over the whole study.
struct PlayerTotals {
    int64_t drops = 0, coins = 0;
    double cash = 0, seconds = 0;
    int videos = 0, spins = 0;

    // Counts sittings outside the study's days too, unlike DayTotals, which WritePlayerRows feeds
    // only with days in range.
    void Add(const SessionRecord& s, int sittingSpins) {
        drops += s.run.drops;
        coins += s.run.coinsEarned;
        cash += s.run.cashEarned;
        seconds += s.plan.seconds;
        videos += s.run.videos;
        spins += sittingSpins;
    }
};

// Binds the 37 columns of sessions in the order PlayerInserts lists them. Moving a call here
// shifts every value after it into the wrong column.
bool InsertSession(Stmt& q, int player, const SessionRecord& s, const Balances& b, int spins) {
    const RunResult& r = s.run;
    const PlayerState &st = b.start, &en = b.end;
    const bool full = b.full;
    q.Int(player).Int(s.plan.day).Int(s.plan.index).Text(s.start).Int(s.plan.offset).Real(s.plan.seconds);
    // SQLite integers are signed and 64 bits wide, hence the cast. The seed in players is
    // converted the same way.
    q.Int(static_cast<int64_t>(s.seed));
    q.Real(st.coins).Real(en.coins).Real(st.cash).Real(en.cash);
    // Start and end are both NULL unless both were reported, so a default 0 is never mistaken for
    // an empty gauge or no balls.
    q.Opt(full, st.balls).Opt(full, en.balls).Opt(full, st.chances).Opt(full, en.chances);
    q.Opt(full, st.gauge).Opt(full, en.gauge).Opt(full, st.level).Opt(full, en.level);
    q.Opt(full, st.loginDays).Opt(full, en.loginDays);
    q.Int(r.drops).Int(r.coinsEarned).Real(r.cashEarned).Int(spins).Int(r.fevers).Int(r.videos);
    q.Int(r.regenerated).Int(r.tasks).Int(r.luckySpins).Real(r.noBallSeconds).Int(r.gameDaysPassed);
    q.Int(r.windfallHoles).Int(r.basket).Int(r.catchAll).Text(Caps(r.capsHit)).Text(r.summary);
    return q.Run();
}

// One row per outcome that came up; a sitting without spins writes nothing and still returns true.
// The table's key allows each id once per sitting.
bool InsertSlotOutcomes(Stmt& q, int player, const SessionRecord& s) {
    for (auto& [id, n] : s.run.spins)
        if (!q.Int(player).Int(s.plan.day).Int(s.plan.index).Int(id).Int(n).Run()) return false;
    return true;
}

bool InsertHoleHits(Stmt& q, int player, const SessionRecord& s) {
    const RunResult& r = s.run;
    for (auto& [ratio, n] : r.holeHits) {
        // Coins are looked up apart from the hits. A ratio without an entry is stored as NULL,
        // which keeps "not reported" distinct from 0 coins.
        auto c = r.holeCoins.find(ratio);
        q.Int(player).Int(s.plan.day).Int(s.plan.index).Int(ratio).Int(n);
        if (c == r.holeCoins.end())
            q.Null();
        else
            q.Int(c->second);
        if (!q.Run()) return false;
    }
    return true;
}

// Every video counts under "all", and again under its kind where the summary tells it.
bool InsertVideos(Stmt& q, int player, const SessionRecord& s) {
    const RunResult& r = s.run;
    // A sitting without videos gets no row at all, so a reader must take a missing row as 0.
    if (r.videos && !q.Int(player).Int(s.plan.day).Int(s.plan.index).Text("all").Int(r.videos).Run())
        return false;
    // "all" is skipped because the row above already holds that key, and a second one would break
    // the primary key. A query that adds up counts must choose either "all" or the single kinds,
    // or it counts videos twice.
    for (auto& [kind, n] : r.videosByKind)
        if (n && kind != "all" && kind != "total" &&
            !q.Int(player).Int(s.plan.day).Int(s.plan.index).Text(kind).Int(n).Run())
            return false;
    return true;
}

// One row per entry of the sitting's series. The two lines bind one row together, six values and
// then five; nothing is written before Run.
bool InsertMinutes(Stmt& q, int player, const SessionRecord& s) {
    for (const MinuteRow& m : s.run.series) {
        q.Int(player).Int(s.plan.day).Int(s.plan.index).Int(m.minute).Real(m.coins).Real(m.cash);
        if (!q.Int(m.balls).Int(m.chances).Int(m.gauge).Int(m.fever).Int(m.drops).Run()) return false;
    }
    return true;
}

// Measured times stand in a table of their own, which lets Dump leave them out.
bool InsertTiming(Stmt& q, int player, const SessionRecord& s) {
    return q.Int(player)
        .Int(s.plan.day)
        .Int(s.plan.index)
        .Real(s.plan.seconds)
        .Real(s.wallSeconds)
        .Real(s.cpuSeconds)
        .Run();
}

// Cash-out targets: the first minute (or, without a series, the end of the sitting) at
// which a balance reached each share of its target. `reached` holds the shares a sitting
// before reached.
bool InsertCashoutTargets(Stmt& q, const PlayerRecord& p, const SessionRecord& s, const PlayerState& end,
                          std::set<std::pair<std::string, double>>& reached) {
    const int player = p.player;
    // A target of 0 or below means the record has none of its own, and the default applies.
    const double cashTarget = p.cashTarget > 0 ? p.cashTarget : kCashTarget;
    const double coinTarget = p.coinTarget > 0 ? p.coinTarget : kCoinTarget;
    // Writes a row for each share this balance reaches for the first time. It returns false only
    // when a row cannot be written; a share not yet reached is simply passed over.
    auto mark = [&](const char* target, double total, double amount, int64_t offset) {
        for (double share : TargetShares()) {
            // The order of the two tests matters: the insert into `reached` runs only once the
            // amount is high enough, else an unreached share would be marked as done. The small
            // allowance lets a sum that rounding left just under the mark count, such as
            // 49.9999999995 for 50.
            if (amount + 1e-9 < share * total || !reached.insert({target, share}).second) continue;
            if (!q.Int(player)
                     .Text(target)
                     .Real(share)
                     .Real(share * total)
                     .Int(s.plan.day)
                     .Int(s.plan.index)
                     .Int(offset)
                     .Run())
                return false;
        }
        return true;
    };
    // Minutes are walked in order, so the first one that qualifies sets the time. An offset of 600
    // seconds and minute 5 give 900.
    for (const MinuteRow& m : s.run.series) {
        if (!mark("cash", cashTarget, m.cash, s.plan.offset + m.minute * 60) ||
            !mark("coins", coinTarget, m.coins, s.plan.offset + m.minute * 60))
            return false;
    }
    // Also runs after a series, to catch a share reached between its last minute and the end of
    // the sitting. Shares marked above are not written twice.
    return mark("cash", cashTarget, end.cash, s.plan.offset + s.plan.seconds) &&
           mark("coins", coinTarget, end.coins, s.plan.offset + s.plan.seconds);
}

// A day without a sitting keeps the state of the day before.
bool InsertPlayerDays(Stmt& q, int player, const std::vector<DayTotals>& days) {
    // The state carried from day to day. With sittings on days 0 and 2 of three, day 1 gets a row
    // with zero counts and the closing balances of day 0.
    PlayerState carry{};
    // Until the first sitting nothing is known, so the early rows hold NULL balances, which the
    // report leaves out of its distributions.
    bool carryFull = false, any = false;
    for (size_t d = 0; d < days.size(); ++d) {
        const DayTotals& y = days[d];
        // Only a day with play replaces the carried state; an empty one would reset the balances
        // to defaults.
        if (y.sessions) {
            carry = y.end;
            carryFull = y.hasState;
            any = true;
        }
        std::vector<std::string> caps(y.caps.begin(), y.caps.end());
        q.Int(player)
            .Int(static_cast<int64_t>(d))
            .Int(y.sessions)
            .Real(y.seconds)
            .Opt(carryFull, carry.loginDays);
        q.Int(y.drops).Int(y.coinsEarned).Real(y.cashEarned).Int(y.videos).Int(y.spins).Int(y.fevers);
        q.Int(y.tasks).Int(y.lucky).Int(y.regen).Real(y.noBall).Int(y.outOfBalls);
        // Coins and cash are known after any sitting, because SittingBalances works them out where
        // needed. Balls and chances need a fully reported one.
        q.Opt(any, carry.coins)
            .Opt(any, carry.cash)
            .Opt(carryFull, carry.balls)
            .Opt(carryFull, carry.chances);
        if (!q.Text(Caps(caps)).Run()) return false;
    }
    return true;
}

// The player's end balances are known once it played on one of the study's days.
bool InsertPlayer(Stmt& q, const PlayerRecord& p, const PlayerTotals& t, bool played,
                  const PlayerState& end) {
    // The stored number of days is what DonePlayers compares, so it marks how far this player has
    // been simulated.
    q.Int(p.player).Int(static_cast<int64_t>(p.seed)).Text(p.profile).Int(p.paid).Int(p.days);
    q.Int(static_cast<int64_t>(p.sessions.size())).Real(t.seconds).Int(t.drops).Int(t.coins);
    // Without a sitting on the study's days the end balances are NULL rather than 0.
    q.Real(t.cash).Int(t.videos).Int(t.spins).Opt(played, end.coins).Opt(played, end.cash);
    return q.Run();
}

// Every row of one player; false at the first that cannot be written.
bool WritePlayerRows(PlayerInserts& q, const PlayerRecord& p) {
    // One entry per study day, played or not; a negative count gives none.
    std::vector<DayTotals> days(static_cast<size_t>(std::max(p.days, 0)));
    PlayerTotals total;
    // Kept across the player's sittings, so each share of a target is stored once, with the
    // sitting that reached it first.
    std::set<std::pair<std::string, double>> reached;
    // Balances carried from sitting to sitting where a summary does not report them.
    PlayerState last{};
    for (const SessionRecord& s : p.sessions) {
        // Needs the sittings in the order played, since each may take over the end balances of the
        // one before.
        const Balances b = SittingBalances(s.run, last.coins, last.cash);
        last = b.end;
        const int spins = Spins(s.run);
        // The chain stops at the first failure, so the database's error message still belongs to
        // that row when WritePlayer reads it.
        if (!InsertSession(q.sessions, p.player, s, b, spins) ||
            !InsertSlotOutcomes(q.slotOutcomes, p.player, s) || !InsertHoleHits(q.holeHits, p.player, s) ||
            !InsertVideos(q.videos, p.player, s) || !InsertMinutes(q.minutes, p.player, s) ||
            !InsertTiming(q.timings, p.player, s) ||
            !InsertCashoutTargets(q.cashoutTargets, p, s, b.end, reached))
            return false;
        // A sitting outside the study's days keeps its own rows and counts in the player's totals,
        // but adds to no day.
        if (s.plan.day >= 0 && s.plan.day < static_cast<int>(days.size()))
            days[static_cast<size_t>(s.plan.day)].Add(s, b, spins);
        total.Add(s, spins);
    }
    const bool played =
        std::any_of(days.begin(), days.end(), [](const DayTotals& y) { return y.sessions > 0; });
    // Written last, as both depend on sums over all sittings.
    return InsertPlayerDays(q.playerDays, p.player, days) && InsertPlayer(q.players, p, total, played, last);
}
} // namespace

// Sets both defaults first, so each early return leaves usable values. A target that is missing or
// not a number keeps its default on its own, and text that does not parse changes nothing.
void TuningTargets(const std::string& tuning, double& cash, double& coins) {
    cash = kCashTarget;
    coins = kCoinTarget;
    if (tuning.empty()) return;
    auto j = nlohmann::json::parse(tuning, nullptr, false);
    if (!j.is_object()) return;
    if (j.contains("cashTarget") && j["cashTarget"].is_number()) cash = j["cashTarget"].get<double>();
    if (j.contains("coinTarget") && j["coinTarget"].is_number()) coins = j["coinTarget"].get<double>();
}

// WritePlayer, ExportCsv, Dump and Merge loop over this list. A new table has to be added here
// too, or a rewritten player would keep old rows in it and a merge would leave it behind.
const std::vector<std::string>& Results::Tables() {
    static const std::vector<std::string> t{"study",           "players",   "player_days", "sessions",
                                            "slot_outcomes",   "hole_hits", "videos",      "minutes",
                                            "cashout_targets", "timings"};
    return t;
}

Results::~Results() {
    Close();
}

// May be called repeatedly, and Open calls it first. Statements on the connection must be
// finalized before, because sqlite3_close refuses a connection that still has some.
void Results::Close() {
    if (mDb) sqlite3_close(mDb);
    mDb = nullptr;
}

// Runs one or more statements whose rows, if any, are not wanted. `error` is touched only on
// failure, so an earlier message survives a success.
bool Results::Exec(const std::string& sql, std::string& error) const {
    char* msg = nullptr;
    if (sqlite3_exec(mDb, sql.c_str(), nullptr, nullptr, &msg) == SQLITE_OK) return true;
    error = msg ? msg : "SQLite error";
    // SQLite allocated the message, so it must be given back with its own function; null is
    // accepted.
    sqlite3_free(msg);
    return false;
}

// Creates the file if it is missing, as sqlite3_open does, so a caller that wants an existing
// study has to check for the file beforehand, as CheckShards does. After a failure the object is
// closed and can be opened again.
bool Results::Open(const std::string& path, std::string& error) {
    Close();
    if (sqlite3_open(path.c_str(), &mDb) != SQLITE_OK) {
        error = fmt::format("cannot open {}: {}", path, mDb ? sqlite3_errmsg(mDb) : "out of memory");
        // A failed open can still leave a handle that has to be closed; the message is taken from
        // it first.
        Close();
        return false;
    }
    // Set before the first statement, so that setting the journal mode and creating tables also
    // wait, up to 10 seconds, for another connection's lock.
    sqlite3_busy_timeout(mDb, 10000);
    std::string e;
    // In write-ahead mode readers can go on while another connection writes.
    if (!Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", e) || !Exec(kSchema, e)) {
        error = fmt::format("cannot prepare {}: {}", path, e);
        Close();
        return false;
    }
    return true;
}

// All parameters as text. A statement that does not prepare gives an empty map, the same as a new
// database.
std::map<std::string, std::string> Results::Study() const {
    std::map<std::string, std::string> out;
    Stmt s(mDb, "SELECT key, value FROM study");
    while (s && sqlite3_step(s.Raw()) == SQLITE_ROW)
        out[reinterpret_cast<const char*>(sqlite3_column_text(s.Raw(), 0))] =
            reinterpret_cast<const char*>(sqlite3_column_text(s.Raw(), 1));
    return out;
}

namespace {
// The option a study parameter comes from, for the message that refuses a change.
std::string OptionOf(const std::string& key) {
    static const std::map<std::string, std::string> kOptions{
        {"players", "--players"},
        {"days", "--days"},
        {"seed", "--seed"},
        {"paid_share", "--paid-share"},
        {"profile", "--profile"},
        {"start_date", "--start-date"},
        {"fps", "--fps"},
        {"slot_table", "--data (its slot table)"},
        {"hole_table", "--data (its hole table)"},
        {"shard", "--shard"},
        {"tuning", "--tuning"},
        {"veteran_share", "--veteran-share"},
        {"run_features", "the program (its run options)"}};
    auto it = kOptions.find(key);
    // A key without an entry is shown under its own name.
    return it == kOptions.end() ? key : it->second;
}
} // namespace

// Accepts a new study, the same one, or the same one with more players or days. A stored 100
// players and a request for 200 passes and stores 200; a request for 50 is refused, as is a change
// to any other parameter. Everything is checked before the first write, so these refusals leave
// the stored parameters alone.
bool Results::CheckStudy(const std::map<std::string, std::string>& params, std::string& error) {
    auto stored = Study();
    // A study grows by players (the first keep their seeds) and by days (a player's first days
    // play as they did); it never shrinks.
    auto grows = [](const std::string& k) { return k == "players" || k == "days"; };
    if (!stored.empty()) {
        for (auto& [k, v] : params) {
            auto it = stored.find(k);
            // Stands for a parameter the stored study lacks. Such a key is refused even if it is
            // one that may grow.
            std::string was = it == stored.end() ? "(none)" : it->second;
            if (was == v) continue;
            if (grows(k) && it != stored.end()) {
                const int64_t now = engine::ParseNumber<int64_t>(v).value_or(0),
                              before = engine::ParseNumber<int64_t>(was).value_or(0);
                if (now > before) continue;
                error = fmt::format("{} {} is fewer than the {} this study holds; a study only grows",
                                    OptionOf(k), now, before);
                return false;
            }
            error = fmt::format("the results here belong to another study: {} was {}, now {}", OptionOf(k),
                                was, v);
            return false;
        }
        // A parameter only some studies have (a tuning file) is part of the study too.
        for (auto& [k, v] : stored)
            if (!params.count(k)) {
                error = fmt::format("the results here belong to another study: {} was {}, now (none)",
                                    OptionOf(k), v);
                return false;
            }
    }
    // A new study stores each parameter; a known one only those that may grow, the others being
    // equal already.
    Stmt s(mDb, "INSERT OR REPLACE INTO study(key, value) VALUES (?, ?)");
    for (auto& [k, v] : params)
        if (stored.empty() || grows(k))
            if (!s.Text(k).Text(v).Run()) {
                error = sqlite3_errmsg(mDb);
                return false;
            }
    return true;
}

// Players simulated for at least this many days. When a study grows from 7 to 14 days, those
// stored with 7 drop out of the result; 0 returns everyone stored with a day count of 0 or more.
// WritePlayer commits all of a player's rows at once, so a row in players means the rest is there
// too.
std::set<int> Results::DonePlayers(int days) const {
    std::set<int> out;
    Stmt s(mDb, "SELECT player FROM players WHERE days >= ?");
    sqlite3_bind_int(s.Raw(), 1, days);
    while (s && sqlite3_step(s.Raw()) == SQLITE_ROW)
        out.insert(sqlite3_column_int(s.Raw(), 0));
    return out;
}

// Replaces whatever is stored for the player, all or nothing: old rows are deleted, new ones
// inserted, and any failure rolls both back.
bool Results::WritePlayer(const PlayerRecord& p, std::string& error) {
    // Takes the write lock at the start instead of at the first change, so waiting for another
    // writer happens before any work is done.
    if (!Exec("BEGIN IMMEDIATE", error)) return false;
    std::string why;
    for (const std::string& t : Tables()) {
        // The study table has no player column. Once a deletion has failed, the remaining tables
        // are skipped and the first reason is kept.
        if (t == "study" || !why.empty()) continue;
        Stmt del(mDb, fmt::format("DELETE FROM {} WHERE player = ?", t).c_str());
        if (!del || !del.Int(p.player).Run()) why = sqlite3_errmsg(mDb);
    }
    PlayerInserts q(mDb);
    // A mismatch in columns is reported before any row is written, with the message saved by the
    // statement concerned.
    if (why.empty()) why = q.Error();
    // The rows stop at the first that fails: the database's message is still its own.
    if (why.empty() && !WritePlayerRows(q, p)) why = sqlite3_errmsg(mDb);
    if (!why.empty()) {
        error = fmt::format("cannot store player {}: {}", p.player, why);
        // The rollback gets its own string, so its outcome cannot replace the reason already in
        // `error`.
        std::string ignored;
        Exec("ROLLBACK", ignored);
        return false;
    }
    if (!Exec("COMMIT", error)) {
        // A commit that fails can leave the transaction open, and the next BEGIN would then be
        // refused; the rollback ends it.
        std::string ignored;
        Exec("ROLLBACK", ignored);
        return false;
    }
    return true;
}

// Writes one file per table, named after it, with a header line. It stops at the first failure;
// files written before that stay.
bool Results::ExportCsv(const std::string& dir, std::string& error) const {
    std::error_code ec;
    // The result is not looked at here: if the directory is missing, opening the first file fails
    // and is reported below.
    fs::create_directories(dir, ec);
    for (const std::string& t : Tables()) {
        std::string path = (fs::path(dir) / (t + ".csv")).string();
        std::ofstream out(path);
        // The study table has two columns, so it cannot be sorted by a third. The sort gives the
        // rows a stable order.
        Stmt s(mDb, (t == "study" ? std::string("SELECT * FROM study ORDER BY 1")
                                  : fmt::format("SELECT * FROM {} ORDER BY 1, 2, 3", t))
                        .c_str());
        if (!out || !s) {
            error = "cannot write " + path;
            return false;
        }
        int n = sqlite3_column_count(s.Raw());
        for (int c = 0; c < n; ++c)
            out << (c ? "," : "") << sqlite3_column_name(s.Raw(), c);
        out << "\n";
        while (sqlite3_step(s.Raw()) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c)
                out << (c ? "," : "") << CsvCell(s.Raw(), c);
            out << "\n";
        }
        // Flushing shows a late write error, such as a full disk, while the path is still at hand
        // for the message.
        if (!out.flush()) {
            error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

// Text form of the contents that does not depend on the order in which players were stored.
// Measured times, the shard and the number of jobs are left out, so the same study run whole or in
// pieces can be compared.
std::string Results::Dump() const {
    std::string out;
    for (const std::string& t : Tables()) {
        if (t == "timings") continue;
        // The first four columns cover the primary key of each table sorted this way, so no two
        // rows tie and the order is fully determined.
        std::string sql = t == "study" ? "SELECT * FROM study WHERE key NOT IN ('shard', 'jobs') ORDER BY 1"
                                       : fmt::format("SELECT * FROM {} ORDER BY 1, 2, 3, 4", t);
        Stmt s(mDb, sql.c_str());
        out += "# " + t + "\n";
        int n = sqlite3_column_count(s.Raw());
        while (s && sqlite3_step(s.Raw()) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c)
                out += (c ? "|" : "") + CsvCell(s.Raw(), c);
            out += "\n";
        }
    }
    return out;
}

namespace {
// Checks that the inputs are every shard of one split, each once and complete; what is wrong
// goes into `gaps` (missing or partial shards) or, for what no merge can take, into error.
bool CheckShards(const std::vector<std::string>& inputs, std::string& gaps, std::string& error) {
    std::map<int, std::string> given; // shard number → its directory
    // 0 until the first shard is read; from then on each input must name the same split.
    int split = 0;
    for (const std::string& dir : inputs) {
        const std::string dbPath = (fs::path(dir) / "results.sqlite").string();
        Results in;
        // Tested before Open, which would create an empty database at a mistyped path.
        if (!fs::is_regular_file(dbPath)) {
            error = dbPath + " does not exist";
            return false;
        }
        if (!in.Open(dbPath, error)) return false;
        auto study = in.Study();
        // A study without this parameter was not split and counts as the only shard.
        const std::string shard = study.count("shard") ? study["shard"] : "1/1";
        const size_t slash = shard.find('/');
        // "2/4" gives k = 2 and n = 4. Without a slash n stays empty and the input is refused
        // below.
        const auto k = engine::ParseNumber<int>(std::string_view(shard).substr(0, slash));
        const auto n = slash == std::string::npos
                           ? std::nullopt
                           : engine::ParseNumber<int>(std::string_view(shard).substr(slash + 1));
        if (!k || !n || *k < 1 || *k > *n) {
            error = fmt::format("{} is not a shard (shard \"{}\"); merge the shards themselves", dir, shard);
            return false;
        }
        // split is nonzero only after an entry went into `given`, so its first element exists for
        // the message.
        if (split && *n != split) {
            error = fmt::format("{} is shard {} of another split than {} (of {})", dir, shard,
                                given.begin()->second, split);
            return false;
        }
        split = *n;
        // emplace leaves an existing entry alone, which lets the message name both directories.
        if (!given.emplace(*k, dir).second) {
            error = fmt::format("shard {}/{} is given twice: {} and {}", *k, *n, given[*k], dir);
            return false;
        }
        const int players = engine::ParseNumber<int>(study["players"]).value_or(0);
        const int days = engine::ParseNumber<int>(study["days"]).value_or(0);
        // Only players simulated to the study's full length count as held.
        const auto done = in.DonePlayers(days);
        const std::vector<int> mine = ShardPlayers(players, *k, *n);
        size_t have = 0;
        for (int p : mine)
            have += done.count(p);
        // Asks for every stored player, finished or not. A foreign one is an error rather than a
        // gap, because allowing a partial merge would not make it belong.
        for (int p : in.DonePlayers(0))
            if (std::find(mine.begin(), mine.end(), p) == mine.end()) {
                error = fmt::format("{} holds player {}, who is not of shard {}/{}", dir, p, *k, *n);
                return false;
            }
        // Adds a note such as "shard 2/4 (b) holds 20 of its 25 players"; the check goes on, so
        // all gaps are listed together.
        if (have < mine.size())
            gaps += fmt::format("{}shard {}/{} ({}) holds {} of its {} players", gaps.empty() ? "" : "; ", *k,
                                *n, dir, have, mine.size());
    }
    // Of a split of 4 with shards 1 and 3 given, this becomes "2/4, 4/4", and the note opens with
    // "missing shards".
    std::string missing;
    for (int k = 1; k <= split; ++k)
        if (!given.count(k)) missing += fmt::format("{}{}/{}", missing.empty() ? "" : ", ", k, split);
    if (!missing.empty())
        gaps = "missing shard" + std::string(split - given.size() > 1 ? "s " : " ") + missing +
               (gaps.empty() ? "" : "; " + gaps);
    return true;
}
} // namespace

// Copies the shards into this open database. Each one is committed separately, so a failure rolls
// back the shard at hand while those before it stay.
bool Results::Merge(const std::vector<std::string>& inputs, Gaps allowed, std::string& note,
                    std::string& error) {
    std::string gaps;
    // Looks at all inputs before anything is copied. What it refuses is refused whatever `allowed`
    // says; gaps are fatal only when they are not allowed.
    if (!CheckShards(inputs, gaps, error)) return false;
    if (!gaps.empty() && allowed != Gaps::Allow) {
        error = "the shards are not the whole study: " + gaps + " (--partial merges what is there)";
        return false;
    }
    // Handed to the caller and stored at the end, so a partial result says what it lacks. Empty
    // means complete.
    note = gaps;
    std::map<std::string, std::string> first;
    std::string shards;
    for (size_t k = 0; k < inputs.size(); ++k) {
        Results in;
        std::string dbPath = (fs::path(inputs[k]) / "results.sqlite").string();
        if (!fs::exists(dbPath)) {
            error = dbPath + " does not exist";
            return false;
        }
        if (!in.Open(dbPath, error)) return false;
        auto study = in.Study();
        std::string shard = study.count("shard") ? study["shard"] : "1/1";
        shards += (shards.empty() ? "" : ",") + shard;
        // These two belong to how the study was run and can differ between shards; the other
        // parameters must match exactly.
        study.erase("shard");
        study.erase("jobs");
        if (k == 0) {
            first = study;
            // The first shard's parameters are checked against this database, which takes them
            // over if it is new. The later shards are compared with the first.
            if (!CheckStudy(first, error)) return false;
        } else if (study != first) {
            error = inputs[k] + " holds another study than " + inputs[0] + " (its parameters differ)";
            return false;
        }
        // Ends the input's own connection before the same file is attached to this one.
        in.Close();
        std::string quoted;
        // The path stands inside an SQL string, where a single quote is written twice: it's
        // becomes it''s.
        for (char c : dbPath)
            quoted += c == '\'' ? std::string("''") : std::string(1, c);
        if (!Exec("ATTACH DATABASE '" + quoted + "' AS shard", error)) return false;
        bool ok = Exec("BEGIN", error);
        for (const std::string& t : Tables()) {
            // After a failure the remaining tables are passed over and `error` keeps its first
            // message.
            if (!ok || t == "study") continue;
            // By name: a shard whose columns stand in another order cannot shift its values.
            ok = Exec(fmt::format("INSERT INTO main.{0} ({1}) SELECT {1} FROM shard.{0}", t, Columns(mDb, t)),
                      error);
            // Two shards holding the same player collide on the primary key, which is the likely
            // cause the message suggests.
            if (!ok) error = fmt::format("{}: {} (the shards overlap?)", inputs[k], error);
        }
        std::string ignored;
        if (ok)
            ok = Exec("COMMIT", error);
        else
            Exec("ROLLBACK", ignored);
        // Done on success and failure alike, after the transaction, so that the name "shard" is
        // free for the next input.
        Exec("DETACH DATABASE shard", ignored);
        if (!ok) return false;
    }
    // Replaces the shard parameter by a record of what went in, such as "merged 1/2,2/2", and adds
    // "partial" only when there were gaps.
    Stmt mark(mDb, "INSERT OR REPLACE INTO study(key, value) VALUES (?, ?)");
    if (!mark.Text("shard").Text("merged " + shards).Run() ||
        (!note.empty() && !mark.Text("partial").Text(note).Run())) {
        error = sqlite3_errmsg(mDb);
        return false;
    }
    return true;
}

} // namespace quokka::sim
