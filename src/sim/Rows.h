#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace quokka::sim {

// One read-only statement over a results file, stepped row by row; a statement that does not
// prepare yields no rows.
struct Rows {
    Rows(sqlite3* db, const std::string& sql) { sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr); }
    ~Rows() { sqlite3_finalize(s); }
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;
    bool Step() { return s && sqlite3_step(s) == SQLITE_ROW; }
    double D(int c) const { return sqlite3_column_double(s, c); }
    int64_t I(int c) const { return sqlite3_column_int64(s, c); }
    bool Null(int c) const { return sqlite3_column_type(s, c) == SQLITE_NULL; }
    std::string T(int c) const {
        auto* p = sqlite3_column_text(s, c);
        return p ? reinterpret_cast<const char*>(p) : "";
    }
    sqlite3_stmt* s = nullptr;
};

} // namespace quokka::sim
