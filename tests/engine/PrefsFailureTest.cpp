/*
 * Breaks PlayerPrefs stores in several ways and checks what is kept, what is reported and what a
 * later open still reads. The damage comes from outside the engine, through a second SQLite
 * connection, raw file writes or a file size limit, and results are often read back the same way,
 * so the engine's own view of the store is not taken as proof. Lines sent to the error listener
 * gather in the fixture's list, which the tests compare with the text of Failure(). PlayerPrefs is
 * static state, so each test works on its own file in the test's directory.
 */
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "TestSupport.h"

using namespace quokka::engine;
using quokka::test::EngineTest;

namespace {

class PrefsFailure : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PlayerPrefs::SetErrorListener([this](const std::string& line) { heard.push_back(line); });
    }
    void TearDown() override {
        // The listener captured this fixture, so it is taken off before the fixture is destroyed;
        // a report made during the base teardown then no longer reaches heard.
        PlayerPrefs::SetErrorListener({});
        EngineTest::TearDown();
    }
    std::string Path(const char* name) const { return (dir / name).string(); }
    static std::string Slurp(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The files set aside next to the store.
    std::vector<std::filesystem::path> Aside(const char* name) const {
        std::vector<std::filesystem::path> out;
        for (auto& e : std::filesystem::directory_iterator(dir)) {
            std::string f = e.path().filename().string();
            // rfind with position 0 can only match at the start, so this is a prefix test. Names
            // with "-wal" are left out so that a log moved along with its store does not count as
            // a second store.
            if (f.rfind(std::string(name) + ".damaged-", 0) == 0 && f.find("-wal") == std::string::npos)
                out.push_back(e.path());
        }
        return out;
    }
    static void Sql(const std::string& path, const char* sql) {
        sqlite3* db = nullptr;
        // ASSERT_EQ returns from this helper only; the calling test carries on with the failure
        // recorded.
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
        // sqlite3_exec allocates the message, so it is freed here, after the line above has
        // printed it; freeing null does nothing.
        sqlite3_free(err);
        sqlite3_close(db);
    }
    static bool IntegrityOk(const std::string& path) {
        sqlite3* db = nullptr;
        // sqlite3_open creates a missing file, and an empty database also passes the check, so
        // true means the file is sound, not that it holds anything.
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
        bool ok = sqlite3_step(st) == SQLITE_ROW &&
                  std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
        sqlite3_finalize(st);
        sqlite3_close(db);
        return ok;
    }
    // The value of key as another connection reads it ("" when missing).
    static std::string ReadOther(const std::string& path, const char* key) {
        sqlite3* db = nullptr;
        // Read-only, so looking at the store cannot change it, and as a separate connection it
        // sees only what has been committed.
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT svalue FROM prefs WHERE key = ?", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
        std::string out;
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }
    std::vector<std::string> heard;
};

} // namespace

// Stores that cannot be read whole: each is kept aside byte for byte and a new store
// starts with what could be read, instead of being written over.
TEST_F(PrefsFailure, StoreThatCannotBeReadWholeIsKeptAsideAndNeverWritten) {
    // The name serves as the store's file name and as the trace label, so it has to be unique
    // among the cases.
    struct Case {
        const char* name;
        std::function<void(const std::string&)> damage;
        bool someValuesBack;
        const char* named = nullptr; // in the line that reports it
    };
    const std::vector<Case> cases = {
        {"page",
         [](const std::string& p) {
             // One 4 KiB page in the middle overwritten with zeros.
             auto size = std::filesystem::file_size(p);
             // Opening with both in and out keeps the existing bytes; out alone would empty the
             // file.
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             // The integer divisions round down to a page boundary: 81,920 bytes are 20 pages, so
             // page index 10 at offset 40,960 is zeroed. The first page, with the database header,
             // stays intact.
             f.seekp(static_cast<std::streamoff>((size / 4096 / 2) * 4096));
             f.write(std::string(4096, '\0').data(), 4096);
         },
         true},
        {"schema",
         [](const std::string& p) {
             // The replacement is a valid database whose prefs table has other columns, so the
             // file opens but no key can be read from it.
             std::filesystem::remove(p);
             Sql(p,
                 "CREATE TABLE prefs(name TEXT, data BLOB); INSERT INTO prefs(name, data) VALUES('x', 'y');");
         },
         false},
        {"garbage",
         [](const std::string& p) { std::ofstream(p, std::ios::binary) << std::string(9000, 'Q'); }, false},
        // Of a later version, or tampered with: read as text, it would be written over.
        {"unknown type",
         [](const std::string& p) { Sql(p, "UPDATE prefs SET type = 7 WHERE key = 'key_5'"); }, true,
         "\"key_5\" has an unknown type 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Path(c.name);
        PlayerPrefs::Open(path);
        // 400 values of 200 characters are 80,000 bytes, over 19 pages of 4 KiB, so one lost page
        // leaves most of the keys readable.
        for (int i = 0; i < 400; ++i)
            PlayerPrefs::SetString("key_" + std::to_string(i), std::string(200, char('a' + i % 26)));
        PlayerPrefs::Close();
        // Moves the log into the main file and empties it. Otherwise pages still in the log could
        // hide the damage, and the bytes compared below would not be the whole store.
        Sql(path, "PRAGMA wal_checkpoint(TRUNCATE)");
        c.damage(path);
        std::string damagedBytes = Slurp(path);
        // Drops lines from earlier cases, so that heard[0] is the first report about this damaged
        // store.
        heard.clear();

        ASSERT_TRUE(PlayerPrefs::Open(path));
        auto aside = Aside(c.name);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(Slurp(aside[0]) == damagedBytes) << "kept byte for byte";
        ASSERT_FALSE(heard.empty());
        EXPECT_NE(heard[0].find("cannot be read whole"), std::string::npos) << heard[0];
        EXPECT_NE(heard[0].find(aside[0].filename().string()), std::string::npos);
        if (c.named) EXPECT_NE(heard[0].find(c.named), std::string::npos) << heard[0];
        // Either key is enough: they were written first and last, and the damage may have cost one
        // of them.
        if (c.someValuesBack)
            EXPECT_GT(PlayerPrefs::GetString("key_0").size() + PlayerPrefs::GetString("key_399").size(), 0u);
        // A write and a close after the recovery show that new data goes to the new store and not
        // to the file set aside.
        PlayerPrefs::SetInt("after", 7);
        PlayerPrefs::Close();
        EXPECT_TRUE(IntegrityOk(path));
        EXPECT_TRUE(Slurp(aside[0]) == damagedBytes) << "the damaged file is never written";
        PlayerPrefs::Open(path);
        EXPECT_EQ(PlayerPrefs::GetInt("after"), 7);
        EXPECT_EQ(Aside(c.name).size(), 1u) << "the new store is sound: nothing more is set aside";
        PlayerPrefs::Close();
    }
}

TEST_F(PrefsFailure, FailedWriteIsRetriedAndAPersistentOneIsReported) {
    std::string path = Path("w.sqlite");
    PlayerPrefs::Open(path);
    PlayerPrefs::SetInt("coins", 1);
    PlayerPrefs::Save();
    // Another writer makes every write of this store fail, as a full disk would.
    Sql(path,
        "CREATE TRIGGER no_writes BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'disk says no'); END;");
    PlayerPrefs::SetInt("coins", 2);
    // Starts at 1 and so makes one failing commit fewer than the limit: with a limit of 3 it would
    // run twice. Failure() must still be empty then, and the next CommitFrame is the one that
    // reaches the limit.
    for (int i = 1; i < PlayerPrefs::kFailuresToGiveUp; ++i)
        PlayerPrefs::CommitFrame();
    EXPECT_EQ(PlayerPrefs::Failure(), "");
    ASSERT_EQ(heard.size(), 1u) << "a write failing at every commit is said once";
    EXPECT_NE(heard[0].find("disk says no"), std::string::npos);
    PlayerPrefs::CommitFrame();
    EXPECT_NE(PlayerPrefs::Failure().find("progress could not be stored: disk says no"), std::string::npos);

    // The write was kept and goes through once the store takes writes again.
    Sql(path, "DROP TRIGGER no_writes");
    // Nothing is set again here, so the 2 read after reopening can only come from the write kept
    // since the failures; the successful commit also clears Failure().
    PlayerPrefs::CommitFrame();
    EXPECT_EQ(PlayerPrefs::Failure(), "");
    PlayerPrefs::Close();
    PlayerPrefs::Open(path);
    EXPECT_EQ(PlayerPrefs::GetInt("coins"), 2);
}

TEST_F(PrefsFailure, FailedLastSaveAtCloseIsAFailure) {
    std::string path = Path("c.sqlite");
    PlayerPrefs::Open(path);
    PlayerPrefs::SetInt("coins", 1);
    PlayerPrefs::Save();
    Sql(path,
        "CREATE TRIGGER no_writes BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'disk says no'); END;");
    PlayerPrefs::SetInt("coins", 2);
    // No later commit can retry after a close, so this single failed attempt must show in
    // Failure() without waiting for kFailuresToGiveUp.
    PlayerPrefs::Close();
    EXPECT_NE(PlayerPrefs::Failure().find("disk says no"), std::string::npos);
}

TEST_F(PrefsFailure, ErrorsBeforeAListenerReachItWhenItIsSet) {
    // Takes off the listener from SetUp, so that the report made by Open has nobody to go to until
    // one is set again below.
    PlayerPrefs::SetErrorListener({});
    std::ofstream(Path("early.sqlite"), std::ios::binary) << std::string(5000, 'Z');
    ASSERT_TRUE(PlayerPrefs::Open(Path("early.sqlite")));
    EXPECT_TRUE(heard.empty());
    PlayerPrefs::SetErrorListener([this](const std::string& line) { heard.push_back(line); });
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NE(heard[0].find("cannot be read whole"), std::string::npos);
}

// A commit's log frames are written together when the commit is complete: another reader sees
// each commit at once, and a write failing then fails the commit and leaves the value before.
TEST_F(PrefsFailure, CommitIsInTheLogWhenItEndsOrFailsWhenTheLogCannotTakeIt) {
    std::string path = Path("log.sqlite");
    PlayerPrefs::Open(path);
    const std::string before(3000, 'a'); // over several pages
    PlayerPrefs::SetString("balls", before);
    PlayerPrefs::CommitFrame();
    // The store is still open here, so the other connection can find the value only if CommitFrame
    // had written it before returning.
    EXPECT_EQ(ReadOther(path, "balls"), before);
    PlayerPrefs::SetString("balls", std::string(3000, 'b'));
    PlayerPrefs::CommitFrame();
    EXPECT_EQ(ReadOther(path, "balls"), std::string(3000, 'b'));
    PlayerPrefs::SetString("balls", before);
    PlayerPrefs::Save();
    // Closed before the fork because an SQLite connection must not be carried into a child
    // process; the child opens its own.
    PlayerPrefs::Close();

    // A child whose files cannot grow past their size now, as on a full disk.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error; by default the signal
    // would kill the child and WIFEXITED below would be false.
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        PlayerPrefs::Open(path);
        auto size = std::filesystem::file_size(path);
        rlimit limit{static_cast<rlim_t>(size), static_cast<rlim_t>(size)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The limit holds for each file the child writes, the log included. A value 20,000 bytes
        // longer than the limit cannot fit: with a 16,384 byte store it has 36,384 bytes.
        PlayerPrefs::SetString("balls", std::string(size + 20000, 'c'));
        // The child's heard is a copy, so only the exit status tells the parent about it: 0 when
        // something was reported. _exit skips the cleanup of state inherited from the parent.
        PlayerPrefs::CommitFrame();
        ::_exit(heard.empty() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed commit was not reported";
    EXPECT_EQ(ReadOther(path, "balls"), before);
    EXPECT_TRUE(IntegrityOk(path));
}
