#include "engine/store/PlayerPrefs.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <set>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/base/Application.h"
#include "engine/base/DataFile.h"
#include "engine/base/Debug.h"
#include "engine/base/ProcessState.h"
#include "engine/store/WalVfs.h"

namespace quokka::engine {
namespace {
using Value = std::variant<int, float, std::string>;
// Read many times a frame; the order of writes comes from the dirty set.
struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};
using Values = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;

// Statements prepared once per open store: a commit reuses them.
struct Statements {
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* del = nullptr;
    sqlite3_stmt* clear = nullptr;
    sqlite3_stmt* syncFull = nullptr;
    sqlite3_stmt* syncNormal = nullptr;
    sqlite3_stmt* checkpoint = nullptr;
};

struct Store {
    std::string path;
    sqlite3* db = nullptr;
    bool opened = false;
    Values values;
    // What the file holds, so a value written back unchanged costs no write.
    Values stored;
    std::set<std::string> dirty;
    // Frame commits are not flushed to disk; Save flushes them even when nothing is pending.
    bool unsynced = false;
    bool clearAll = false;
    Statements st;
    int failures = 0;
};
Store gStore;
std::recursive_mutex gMutex;
// Counts every change of the values in memory.
std::atomic<uint64_t> gGeneration{0};

// Survive Close, so the program can say why after the store is gone.
std::string gFailure;
std::string gOpenError;
std::function<void(const std::string&)> gListener;
std::vector<std::string> gUnheard;
std::string gLastReported;

void Report(const std::string& text, bool toStderr) {
    std::string line = "preference store: " + text;
    for (char& c : line)
        if (c == '\n') c = ' '; // one line each
    if (toStderr) std::fprintf(stderr, "quokka: %s\n", line.c_str());
    if (line == gLastReported) return; // a write failing every frame is said once
    gLastReported = line;
    if (gListener)
        gListener(line);
    else
        gUnheard.push_back(line);
}

std::string DbError(sqlite3* db) {
    return db ? sqlite3_errmsg(db) : "out of memory";
}

bool Exec(sqlite3* db, const char* sql, std::string* error = nullptr) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        if (error) *error = err ? err : DbError(db);
        sqlite3_free(err);
        return false;
    }
    return true;
}

bool Step(sqlite3_stmt* st) {
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

void FinalizeAll(Statements& st) {
    for (sqlite3_stmt* s : {st.begin, st.commit, st.rollback, st.put, st.del, st.clear, st.syncFull,
                            st.syncNormal, st.checkpoint})
        sqlite3_finalize(s);
    st = Statements{};
}

bool PrepareAll(sqlite3* db, Statements& st) {
    auto prep = [db](const char* sql, sqlite3_stmt** out) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK;
    };
    return prep("BEGIN IMMEDIATE", &st.begin) && prep("COMMIT", &st.commit) &&
           prep("ROLLBACK", &st.rollback) &&
           // An update in place keeps the row where it is and leaves the key's index alone, so a
           // commit usually touches one page.
           prep("INSERT INTO prefs(key, type, ivalue, fvalue, svalue) VALUES(?,?,?,?,?) ON CONFLICT(key) "
                "DO UPDATE SET type = excluded.type, ivalue = excluded.ivalue, fvalue = excluded.fvalue, "
                "svalue = excluded.svalue",
                &st.put) &&
           prep("DELETE FROM prefs WHERE key = ?", &st.del) && prep("DELETE FROM prefs", &st.clear) &&
           prep("PRAGMA synchronous=FULL", &st.syncFull) &&
           prep("PRAGMA synchronous=NORMAL", &st.syncNormal) &&
           prep("PRAGMA wal_checkpoint(PASSIVE)", &st.checkpoint);
}

void EnsureOpen() {
    if (!gStore.opened) PlayerPrefs::Open(Application::PersistentDataPath() + "/prefs.sqlite");
}

void NoteFailure(const std::string& why, bool final) {
    ++gStore.failures;
    Report("write failed: " + why + " (" + gStore.path + "); retried at the next commit", false);
    if (final || gStore.failures >= PlayerPrefs::kFailuresToGiveUp)
        gFailure = "progress could not be stored: " + why + " (" + gStore.path + ")";
}

// True when key's pending value (or its absence) is what the file holds (base).
bool Unchanged(const std::string& key, const Values& base) {
    auto v = gStore.values.find(key);
    auto s = base.find(key);
    if (v == gStore.values.end() || s == base.end()) return v == gStore.values.end() && s == base.end();
    return v->second == s->second;
}

bool Commit(bool durable, bool final = false) {
    if (!gStore.db) return true;
    static const Values kEmpty;
    const auto& base = gStore.clearAll ? kEmpty : gStore.stored; // after a clear the file holds nothing
    std::vector<const std::string*> changed;
    for (const std::string& key : gStore.dirty)
        if (!Unchanged(key, base)) changed.push_back(&key);
    Statements& st = gStore.st;
    if (changed.empty() && !gStore.clearAll) {
        gStore.dirty.clear();
        // Frame commits left in the log unflushed are made durable by a checkpoint, which
        // flushes the log first.
        if (durable && gStore.unsynced) {
            Step(st.syncFull);
            bool ok = sqlite3_step(st.checkpoint) == SQLITE_ROW;
            sqlite3_reset(st.checkpoint);
            Step(st.syncNormal);
            if (ok) gStore.unsynced = false;
        }
        return true;
    }
    if (durable) Step(st.syncFull);
    bool ok = Step(st.begin);
    if (ok && gStore.clearAll) ok = Step(st.clear);
    for (auto it = changed.begin(); ok && it != changed.end(); ++it) {
        const std::string& key = **it;
        auto v = gStore.values.find(key);
        sqlite3_stmt* s = v == gStore.values.end() ? st.del : st.put;
        sqlite3_clear_bindings(s);
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (s == st.put) {
            const Value& val = v->second;
            sqlite3_bind_int(s, 2, static_cast<int>(val.index()));
            if (auto* i = std::get_if<int>(&val)) sqlite3_bind_int(s, 3, *i);
            if (auto* f = std::get_if<float>(&val)) sqlite3_bind_double(s, 4, *f);
            if (auto* t = std::get_if<std::string>(&val))
                sqlite3_bind_text(s, 5, t->data(), static_cast<int>(t->size()), SQLITE_STATIC);
        }
        ok = Step(s);
    }
    if (ok) ok = Step(st.commit);
    std::string why;
    if (!ok) {
        why = DbError(gStore.db);
        if (!sqlite3_get_autocommit(gStore.db)) Step(st.rollback);
    }
    if (durable) Step(st.syncNormal);
    if (!ok) {
        NoteFailure(why, final);
        return false;
    }
    if (gStore.clearAll) gStore.stored.clear();
    for (const std::string* key : changed) {
        auto v = gStore.values.find(*key);
        if (v == gStore.values.end())
            gStore.stored.erase(*key);
        else
            gStore.stored[*key] = v->second;
    }
    gStore.unsynced = !durable;
    gStore.dirty.clear();
    gStore.clearAll = false;
    gStore.failures = 0;
    if (!final) gFailure.clear();
    return true;
}

void Touch(const std::string& key) {
    gStore.dirty.insert(key);
    ++gGeneration;
}

// Reads every row into values; false with the reason when the store cannot be read whole.
bool LoadAll(sqlite3* db, Values& values, std::string& why) {
    sqlite3_stmt* check = nullptr;
    std::string verdict;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK) {
        while (sqlite3_step(check) == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            if (t && std::string(t) != "ok") verdict += (verdict.empty() ? "" : "; ") + std::string(t);
        }
    } else {
        verdict = DbError(db);
    }
    sqlite3_finalize(check);

    bool whole = verdict.empty();
    // Both directions, so rows on either side of a damaged page are kept.
    for (const char* sql : {"SELECT key, type, ivalue, fvalue, svalue FROM prefs ORDER BY rowid",
                            "SELECT key, type, ivalue, fvalue, svalue FROM prefs ORDER BY rowid DESC"}) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            if (verdict.empty()) verdict = DbError(db);
            sqlite3_finalize(st);
            whole = false;
            break;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (!k) continue;
            std::string key(k, static_cast<size_t>(sqlite3_column_bytes(st, 0)));
            if (values.count(key)) continue;
            switch (sqlite3_column_int(st, 1)) {
            case 0:
                values[key] = sqlite3_column_int(st, 2);
                break;
            case 1:
                values[key] = static_cast<float>(sqlite3_column_double(st, 3));
                break;
            default: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 4));
                values[key] = std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(st, 4)));
            }
            }
        }
        if (rc != SQLITE_DONE) {
            if (verdict.empty()) verdict = DbError(db);
            whole = false;
        }
        sqlite3_finalize(st);
        if (whole) break; // one pass is enough for a sound store
    }
    why = verdict;
    return whole && verdict.empty();
}

std::string AsideName(const std::string& path) {
    std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    std::string base = path + ".damaged-" + stamp;
    std::string name = base;
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(name, ec) || std::filesystem::exists(name + "-wal", ec); ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

// Moves the store (and its write-ahead log, which belongs to it) out of the way.
bool SetAside(const std::string& path, std::string& aside, std::string& why) {
    aside = AsideName(path);
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        why = "cannot set " + path + " aside: " + ec.message();
        return false;
    }
    if (std::filesystem::exists(std::filesystem::symlink_status(path + "-wal", ec)))
        std::filesystem::rename(path + "-wal", aside + "-wal", ec);
    std::filesystem::remove(path + "-shm", ec);
    return true;
}

sqlite3* OpenFile(const std::string& path, std::string& why) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                        WalVfsName()) != SQLITE_OK) {
        why = DbError(db);
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 2000);
    // Held for the whole run, the store's locks are not taken and given back at every commit
    // (six calls to the system each); nothing else can then read the store while the game
    // runs. For installs no one looks into while they play, such as a simulator's.
    if (const char* e = std::getenv("QUOKKA_STORE_EXCLUSIVE"); e && std::string_view(e) == "1")
        Exec(db, "PRAGMA locking_mode=EXCLUSIVE");
    return db;
}

// Nearly every frame commits and each commit writes whole pages to the log: small pages
// keep the bytes written per game hour low. The whole store is read into memory at open,
// so reads do not suffer.
constexpr int kPageSize = 512;
constexpr const char* kPageSizePragma = "PRAGMA page_size=512";

int PageSize(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    int size = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        size = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return size;
}

// A sound store made with larger pages is rebuilt once with small ones. The page size of a
// store in WAL mode cannot change, so the rebuild runs with a rollback journal: VACUUM is
// one transaction and a crash in it leaves the old store. Failing, the store stays as it was.
void ShrinkPages(sqlite3* db) {
    if (PageSize(db) == kPageSize) return;
    if (Exec(db, "PRAGMA journal_mode=DELETE") && Exec(db, kPageSizePragma)) Exec(db, "VACUUM");
}

// A checkpoint copies the log into the store and flushes both to the disk. With 200 balls on
// the board, whose set fills some fifty small pages a commit, SQLite's default of 1000 pages
// made one every third of a second. At 4000 (about 2 MB of log) they come a quarter as often
// and copy about as much each, the ball set's pages being the same ones again.
constexpr const char* kAutoCheckpointPragma = "PRAGMA wal_autocheckpoint=4000";

// The store's settings and table; false with the reason.
bool Prepare(sqlite3* db, std::string& why) {
    if (sqlite3_db_readonly(db, "main") == 1) {
        why = "the file is read-only";
        return false;
    }
    // The page size takes effect only in a new file (before the log is chosen).
    // Debian's SQLite zeroes every freed page by default: a ball set rewritten to new overflow
    // pages then writes its old pages too. FAST still clears what is freed on pages being
    // written anyway.
    return Exec(db, kPageSizePragma, &why) && Exec(db, "PRAGMA journal_mode=WAL", &why) &&
           Exec(db, "PRAGMA synchronous=NORMAL", &why) && Exec(db, "PRAGMA secure_delete=FAST", &why) &&
           Exec(db, kAutoCheckpointPragma, &why) &&
           Exec(db,
                "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, type INTEGER NOT NULL, ivalue "
                "INTEGER, "
                "fvalue REAL, svalue TEXT)",
                &why);
}

// Reads the store before anything is written to it; false when it cannot be read whole
// (damaged, not a database, or another program's tables).
bool Inspect(sqlite3* db, Values& values, std::string& why) {
    sqlite3_stmt* st = nullptr;
    int tables = 0;
    bool hasPrefs = false;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr) !=
        SQLITE_OK) {
        why = DbError(db);
        sqlite3_finalize(st);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++tables;
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (name && std::string(name) == "prefs") hasPrefs = true;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        why = DbError(db);
        return false;
    }
    if (tables == 0) return true; // a new store
    if (!hasPrefs) {
        why = "it holds other tables than the preferences";
        return false;
    }
    return LoadAll(db, values, why);
}
} // namespace

bool PlayerPrefs::Open(const std::string& path) {
    std::lock_guard lock(gMutex);
    Close();
    gStore.opened = true;
    gStore.path = path;
    gFailure.clear();
    gOpenError.clear();
    gStore.failures = 0;
    auto fail = [&](const std::string& why, sqlite3* db) {
        gOpenError = why + " (" + path + ")";
        Report("cannot be opened: " + gOpenError, false);
        sqlite3_close(db);
        return false;
    };

    std::string why;
    // A link, FIFO or directory in the store's place is a damaged store: kept aside, never opened
    // through. In its log's or shared memory's place it is moved out of the way.
    if (DataFile::Check(path, &why) == FileState::Refused) {
        std::string aside, moveWhy;
        if (!SetAside(path, aside, moveWhy)) {
            gOpenError = why + " and " + moveWhy;
            Report(gOpenError, true);
            return false;
        }
        Report(why + "; it is kept as " + aside + " and a new store is made", true);
    }
    for (const char* side : {"-wal", "-shm"}) {
        if (DataFile::Check(path + side, &why) != FileState::Refused) continue;
        std::string aside, moveWhy;
        if (!DataFile::SetAside(path + side, &aside, &moveWhy)) return fail(why + " and " + moveWhy, nullptr);
        Report(why + "; it is kept as " + aside, true);
    }
    sqlite3* db = OpenFile(path, why);
    if (!db) return fail(why, nullptr);
    if (sqlite3_db_readonly(db, "main") == 1) return fail("the file is read-only", db);
    Values values;
    if (!Inspect(db, values, why)) {
        int code = sqlite3_errcode(db);
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_CANTOPEN || code == SQLITE_IOERR ||
            code == SQLITE_NOMEM)
            return fail(why, db); // the file may be sound: leave it alone
        sqlite3_close(db);
        std::string aside, moveWhy;
        if (!SetAside(path, aside, moveWhy)) {
            gOpenError = "the store cannot be read whole (" + why + ") and " + moveWhy;
            Report(gOpenError, true);
            return false;
        }
        Report(path + " cannot be read whole (" + why + "); it is kept as " + aside + " and the " +
                   std::to_string(values.size()) + " values read from it start a new store",
               true);
        db = OpenFile(path, why);
        if (!db) return fail(why, nullptr);
        for (auto& [key, value] : values)
            gStore.dirty.insert(key);
    }
    if (gStore.dirty.empty()) ShrinkPages(db); // not for a new file made from a damaged one
    if (!Prepare(db, why)) return fail(why, db);
    if (!PrepareAll(db, gStore.st)) {
        FinalizeAll(gStore.st);
        return fail(DbError(db), db);
    }
    gStore.db = db;
    if (gStore.dirty.empty()) gStore.stored = values; // else a new file: nothing is stored yet
    gStore.values = std::move(values);
    ++gGeneration;
    if (!gStore.dirty.empty() && !Commit(true)) {
        gOpenError = "the values read from the damaged store cannot be written (" + path + ")";
        return false;
    }
    return true;
}

const std::string& PlayerPrefs::OpenError() {
    return gOpenError;
}

void PlayerPrefs::Close() {
    std::lock_guard lock(gMutex);
    if (gStore.db) {
        Commit(true, true);
        FinalizeAll(gStore.st);
        sqlite3_close(gStore.db);
    }
    gStore = Store{};
    ++gGeneration;
}

const std::string& PlayerPrefs::Path() {
    std::lock_guard lock(gMutex);
    EnsureOpen();
    return gStore.path;
}

int PlayerPrefs::GetInt(std::string_view key, int def) {
    std::lock_guard lock(gMutex);
    EnsureOpen();
    auto it = gStore.values.find(key);
    if (it == gStore.values.end()) return def;
    auto* v = std::get_if<int>(&it->second);
    return v ? *v : def;
}

float PlayerPrefs::GetFloat(std::string_view key, float def) {
    std::lock_guard lock(gMutex);
    EnsureOpen();
    auto it = gStore.values.find(key);
    if (it == gStore.values.end()) return def;
    auto* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

std::string PlayerPrefs::GetString(std::string_view key, const std::string& def) {
    std::lock_guard lock(gMutex);
    EnsureOpen();
    auto it = gStore.values.find(key);
    if (it == gStore.values.end()) return def;
    auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : def;
}

void PlayerPrefs::SetInt(const std::string& key, int value) {
    std::lock_guard lock(gMutex);
    EnsureOpen();
    gStore.values[key] = value;
    Touch(key);
}

void PlayerPrefs::SetFloat(const std::string& key, float value) {
    std::lock_guard lock(gMutex);
    EnsureOpen();
    gStore.values[key] = value;
    Touch(key);
}

void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    std::lock_guard lock(gMutex);
    EnsureOpen();
    gStore.values[key] = value;
    Touch(key);
}

bool PlayerPrefs::HasKey(std::string_view key) {
    std::lock_guard lock(gMutex);
    EnsureOpen();
    return gStore.values.find(key) != gStore.values.end();
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    std::lock_guard lock(gMutex);
    EnsureOpen();
    gStore.values.erase(key);
    Touch(key);
}

void PlayerPrefs::DeleteAll() {
    std::lock_guard lock(gMutex);
    EnsureOpen();
    gStore.values.clear();
    gStore.dirty.clear();
    gStore.clearAll = true;
    ++gGeneration;
}

uint64_t PlayerPrefs::Generation() {
    return gGeneration.load(std::memory_order_relaxed);
}

void PlayerPrefs::Save() {
    std::lock_guard lock(gMutex);
    EnsureOpen();
    Commit(true);
}

void PlayerPrefs::CommitFrame() {
    std::lock_guard lock(gMutex);
    if (gStore.db) Commit(false);
}

std::string PlayerPrefs::Failure() {
    std::lock_guard lock(gMutex);
    return gFailure;
}

void PlayerPrefs::SetErrorListener(std::function<void(const std::string&)> listener) {
    std::lock_guard lock(gMutex);
    gListener = std::move(listener);
    if (!gListener) return;
    auto unheard = std::move(gUnheard);
    gUnheard.clear();
    for (const auto& line : unheard)
        gListener(line);
}

namespace {
const ProcessState::Registration kProcessState{ProcessState::Stage::Stores, &PlayerPrefs::Close};
} // namespace

} // namespace quokka::engine
