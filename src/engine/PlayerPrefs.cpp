/*
 * Keeps preferences in memory and writes changes to an SQLite table in batches. Open loads the
 * whole table into a map, so later reads need no query; setters and deletions change the map and
 * mark the keys, and Commit turns the marks into one transaction. Save and Close commit with a
 * full sync, CommitFrame with a lighter one. An access before any Open opens the default file. The
 * public methods share one global store under one lock.
 */
#include "engine/PlayerPrefs.h"

#include <sqlite3.h>

#include <map>
#include <mutex>
#include <set>
#include <variant>

#include "engine/Application.h"
#include "engine/Debug.h"

namespace quokka::engine {
namespace {
using Value = std::variant<int, float, std::string>;

struct Store {
    std::string path;
    sqlite3* db = nullptr;
    // Separate from db: after a failed open this is true while db is null, and the store works
    // from memory alone without trying the file again at each access.
    bool opened = false;
    std::map<std::string, Value> values;
    // Keys whose rows may differ from the map. Commit looks each one up in values and writes the
    // row if it is found, deletes it if not.
    std::set<std::string> dirty;
    bool clearAll = false;
};
Store gStore;
// Recursive because the methods nest: SetInt holds it while EnsureOpen calls Open, which locks it
// again and calls Close, which locks it once more.
std::recursive_mutex gMutex;

bool Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(gStore.db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        Debug::LogError(std::string("preference store: ") + (err ? err : "error") + " in " + sql);
        sqlite3_free(err);
        return false;
    }
    return true;
}

void EnsureOpen() {
    if (!gStore.opened) PlayerPrefs::Open(Application::PersistentDataPath() + "/prefs.sqlite");
}

bool Commit(bool durable) {
    if (!gStore.db || (gStore.dirty.empty() && !gStore.clearAll)) return true;
    // SQLite refuses to change this setting inside a transaction, so it is raised before BEGIN and
    // lowered after the end. With a WAL journal, FULL syncs the log at each commit, while NORMAL
    // may lose the latest commits on power loss.
    if (durable) Exec("PRAGMA synchronous=FULL");
    bool ok = Exec("BEGIN IMMEDIATE");
    // Must come before the rows: keys set after DeleteAll are in dirty and would otherwise be
    // wiped with the old ones.
    if (ok && gStore.clearAll) ok = Exec("DELETE FROM prefs");
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* del = nullptr;
    if (ok) {
        ok = sqlite3_prepare_v2(
                 gStore.db,
                 "INSERT OR REPLACE INTO prefs(key, type, ivalue, fvalue, svalue) VALUES(?,?,?,?,?)", -1,
                 &put, nullptr) == SQLITE_OK &&
             sqlite3_prepare_v2(gStore.db, "DELETE FROM prefs WHERE key = ?", -1, &del, nullptr) == SQLITE_OK;
    }
    for (auto it = gStore.dirty.begin(); ok && it != gStore.dirty.end(); ++it) {
        auto v = gStore.values.find(*it);
        sqlite3_stmt* st = v == gStore.values.end() ? del : put;
        sqlite3_reset(st);
        // A reset keeps the old bindings. Without this, a string row written after an int row
        // would also carry that int in ivalue.
        sqlite3_clear_bindings(st);
        sqlite3_bind_text(st, 1, it->data(), static_cast<int>(it->size()), SQLITE_TRANSIENT);
        if (st == put) {
            const Value& val = v->second;
            // The variant index is the stored type: 0 int, 1 float, 2 string. SetFloat with 0.5
            // gives type 1 and fvalue 0.5, the other value columns NULL. Open switches on these
            // numbers, so reordering Value would misread existing files.
            sqlite3_bind_int(st, 2, static_cast<int>(val.index()));
            if (auto* i = std::get_if<int>(&val)) sqlite3_bind_int(st, 3, *i);
            if (auto* f = std::get_if<float>(&val)) sqlite3_bind_double(st, 4, *f);
            if (auto* s = std::get_if<std::string>(&val))
                sqlite3_bind_text(st, 5, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
        }
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    sqlite3_finalize(put);
    sqlite3_finalize(del);
    if (ok) {
        ok = Exec("COMMIT");
    } else {
        Debug::LogError(std::string("preference store: write failed: ") + sqlite3_errmsg(gStore.db));
        Exec("ROLLBACK");
    }
    if (durable) Exec("PRAGMA synchronous=NORMAL");
    // Marks are dropped only once COMMIT has succeeded; after a failure the keys stay marked.
    if (ok) {
        gStore.dirty.clear();
        gStore.clearAll = false;
    }
    return ok;
}

void Touch(const std::string& key) {
    gStore.dirty.insert(key);
}
} // namespace

bool PlayerPrefs::Open(const std::string& path) {
    std::lock_guard lock(gMutex);
    Close();
    gStore.opened = true;
    gStore.path = path;
    if (sqlite3_open_v2(path.c_str(), &gStore.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        Debug::LogError("preference store cannot be opened: " + path);
        sqlite3_close(gStore.db);
        gStore.db = nullptr;
        return false;
    }
    sqlite3_busy_timeout(gStore.db, 2000);
    if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=NORMAL") ||
        !Exec("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, type INTEGER NOT NULL, ivalue INTEGER, "
              "fvalue REAL, svalue TEXT)")) {
        sqlite3_close(gStore.db);
        gStore.db = nullptr;
        return false;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(gStore.db, "SELECT key, type, ivalue, fvalue, svalue FROM prefs", -1, &st, nullptr);
    // Rows go into values without Touch, so a freshly loaded store has nothing to commit.
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                        sqlite3_column_bytes(st, 0));
        switch (sqlite3_column_int(st, 1)) {
        case 0:
            gStore.values[key] = sqlite3_column_int(st, 2);
            break;
        case 1:
            gStore.values[key] = static_cast<float>(sqlite3_column_double(st, 3));
            break;
        default: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 4));
            gStore.values[key] = std::string(text ? text : "", sqlite3_column_bytes(st, 4));
        }
        }
    }
    sqlite3_finalize(st);
    return true;
}

void PlayerPrefs::Close() {
    std::lock_guard lock(gMutex);
    if (gStore.db) {
        Commit(true);
        sqlite3_close(gStore.db);
    }
    // Resets opened too, so the next access opens the default path, even if the closed store had
    // another.
    gStore = Store{};
}

const std::string& PlayerPrefs::Path() {
    std::lock_guard lock(gMutex);
    EnsureOpen();
    return gStore.path;
}

int PlayerPrefs::GetInt(const std::string& key, int def) {
    std::lock_guard lock(gMutex);
    EnsureOpen();
    auto it = gStore.values.find(key);
    if (it == gStore.values.end()) return def;
    auto* v = std::get_if<int>(&it->second);
    // A value of another type counts as missing: after SetFloat on a key, GetInt returns def
    // although HasKey is true.
    return v ? *v : def;
}

float PlayerPrefs::GetFloat(const std::string& key, float def) {
    std::lock_guard lock(gMutex);
    EnsureOpen();
    auto it = gStore.values.find(key);
    if (it == gStore.values.end()) return def;
    auto* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& def) {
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

bool PlayerPrefs::HasKey(const std::string& key) {
    std::lock_guard lock(gMutex);
    EnsureOpen();
    return gStore.values.count(key) > 0;
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    std::lock_guard lock(gMutex);
    EnsureOpen();
    gStore.values.erase(key);
    // Marked although it has left the map: that absence is what makes Commit delete the row.
    Touch(key);
}

void PlayerPrefs::DeleteAll() {
    std::lock_guard lock(gMutex);
    EnsureOpen();
    gStore.values.clear();
    gStore.dirty.clear();
    gStore.clearAll = true;
}

void PlayerPrefs::Save() {
    std::lock_guard lock(gMutex);
    EnsureOpen();
    Commit(true);
}

// Does not open the store, so frames before the first use of preferences leave the disk alone.
void PlayerPrefs::CommitFrame() {
    std::lock_guard lock(gMutex);
    if (gStore.db) Commit(false);
}

} // namespace quokka::engine
