#include <sqlite3.h>

#include <filesystem>

#include "TestSupport.h"

using namespace quokka::engine;
using quokka::test::EngineTest;

namespace {

using PrefsWrites = EngineTest;

uintmax_t LogSize(const std::string& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path + "-wal", ec);
    return ec ? 0 : size;
}

int RawInt(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    int value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return value;
}

} // namespace

// Writing back what the file holds writes nothing; every real change (including a
// value set again after DeleteAll, or after its key was deleted in the same frame) does.
TEST_F(PrefsWrites, OnlyChangedValuesReachTheFile) {
    std::string path = (dir / "w.sqlite").string();
    ASSERT_TRUE(PlayerPrefs::Open(path));
    PlayerPrefs::SetInt("n", 1);
    PlayerPrefs::SetString("s", "abc");
    PlayerPrefs::CommitFrame();
    auto before = LogSize(path);
    ASSERT_GT(before, 0u);

    PlayerPrefs::SetInt("n", 1);
    PlayerPrefs::SetString("s", "abc");
    PlayerPrefs::DeleteKey("s");
    PlayerPrefs::SetString("s", "abc");
    PlayerPrefs::DeleteKey("never");
    PlayerPrefs::CommitFrame();
    EXPECT_EQ(LogSize(path), before) << "unchanged values must not be written";

    PlayerPrefs::SetInt("n", 2);
    PlayerPrefs::CommitFrame();
    EXPECT_GT(LogSize(path), before);

    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("n", 2); // equal to what the file held before the clear
    PlayerPrefs::Save();
    PlayerPrefs::SetString("s", "abc"); // set, then deleted again: the file keeps it deleted
    PlayerPrefs::DeleteKey("s");
    PlayerPrefs::Close();

    ASSERT_TRUE(PlayerPrefs::Open(path));
    EXPECT_EQ(PlayerPrefs::GetInt("n", 0), 2);
    EXPECT_FALSE(PlayerPrefs::HasKey("s"));
}

// A store made with large pages (by an earlier version) is rebuilt with small ones and
// keeps every value; a store already rebuilt is left as it is.
TEST_F(PrefsWrites, StoreWithLargePagesIsRebuiltAndKeepsItsValues) {
    std::string path = (dir / "old.sqlite").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA page_size=4096; PRAGMA journal_mode=WAL;"
                           "CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER NOT NULL, ivalue INTEGER, "
                           "fvalue REAL, svalue TEXT);"
                           "INSERT INTO prefs(key, type, ivalue, fvalue, svalue) VALUES('n', 0, 42, NULL, "
                           "NULL), ('f', 1, NULL, 0.5, NULL),"
                           "('s', 2, NULL, NULL, printf('%.3000c', 'x'));",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db); // the log is checkpointed and removed

    ASSERT_TRUE(PlayerPrefs::Open(path));
    EXPECT_EQ(PlayerPrefs::GetInt("n"), 42);
    PlayerPrefs::SetInt("m", 5);
    PlayerPrefs::Close();

    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(RawInt(db, "PRAGMA page_size"), 512);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
    sqlite3_finalize(st);
    sqlite3_close(db);

    ASSERT_TRUE(PlayerPrefs::Open(path));
    EXPECT_EQ(PlayerPrefs::GetInt("n"), 42);
    EXPECT_EQ(PlayerPrefs::GetInt("m"), 5);
    EXPECT_EQ(PlayerPrefs::GetFloat("f"), 0.5f);
    EXPECT_EQ(PlayerPrefs::GetString("s"), std::string(3000, 'x'));
    PlayerPrefs::Close();
}
