/*
 * Runs one study for each combination of the varied values and joins the results. Parse turns one
 * --vary text into a knob or a table cell with its values. Run expands a list of these into
 * points, writes the changed tuning and a changed copy of the data where a point needs them, and
 * calls RunStudy. The points play one after the other, and the first that does not end with Done
 * ends the sweep before anything is joined. After the last point the databases are merged into
 * one, and the report is made from the points' own databases.
 */
#include "sim/Sweep.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "engine/base/JsonReader.h"
#include "engine/base/ParseNumber.h"
#include "sim/Child.h"
#include "sim/OutLock.h"
#include "sim/Report.h"
#include "sim/Results.h"

namespace quokka::sim {
namespace fs = std::filesystem;
using cli::ExitCode;
using nlohmann::json;

namespace {
// "8", "2.5" or, for a knob that is a list, "50/30/20".
bool ParseValue(const std::string& text, json& out) {
    // Whole numbers are tried first, so that 8 stays an integer and is written back as 8; as a
    // double it would read 8.0.
    auto number = [](const std::string& t, json& v) {
        if (auto i = engine::ParseNumber<int64_t>(t)) {
            v = *i;
            return true;
        }
        if (auto d = engine::ParseNumber<double>(t)) {
            v = *d;
            return true;
        }
        return false;
    };
    if (text.find('/') == std::string::npos) return number(text, out);
    // From here a failure can leave out half filled, so it counts only when the result is true.
    out = json::array();
    size_t at = 0;
    // For 50/30/20 the slashes stand at 2 and 5, so the pieces start at 0, 3 and 6; the last one
    // has no slash after it and ends the loop.
    for (;;) {
        const size_t slash = text.find('/', at);
        json v;
        if (!number(text.substr(at, slash == std::string::npos ? std::string::npos : slash - at), v))
            return false;
        out.push_back(v);
        if (slash == std::string::npos) return true;
        at = slash + 1;
    }
}

// The reverse of ParseValue: the array 50, 30, 20 becomes 50/30/20 again, for names and labels.
std::string ValueText(const json& v) {
    if (!v.is_array()) return v.dump();
    std::string s;
    for (auto& x : v)
        s += (s.empty() ? "" : "/") + x.dump();
    return s;
}

// Every combination of the values, the first --vary slowest.
std::vector<std::vector<size_t>> Points(const std::vector<Sweep::Vary>& vary) {
    // Starts with one empty combination, which each --vary extends by each of its values; starting
    // with none would leave nothing to extend. Two values and then three give six points: 00, 01,
    // 02, 10, 11, 12. Entry i of a point is an index into vary[i].values.
    std::vector<std::vector<size_t>> out{{}};
    for (const auto& v : vary) {
        std::vector<std::vector<size_t>> next;
        for (auto& p : out)
            for (size_t i = 0; i < v.values.size(); ++i) {
                next.push_back(p);
                next.back().push_back(i);
            }
        out = std::move(next);
    }
    return out;
}

bool WriteJson(const fs::path& path, const json& j, std::string& error) {
    std::ofstream out(path);
    out << j.dump(2) << "\n";
    // The flush brings out a write error that the buffer would hide until the stream closes. A
    // file that could not be opened fails here as well.
    if (!out.flush()) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// A copy of the data played with the point's table cells changed.
bool PointData(const std::string& base, const fs::path& dir,
               const std::vector<std::pair<const Sweep::Vary*, json>>& cells, std::string& error) {
    std::error_code ec;
    // Removed first, so that nothing from an earlier sweep's copy stays among the files.
    fs::remove_all(dir, ec);
    fs::copy(base, dir, fs::copy_options::recursive, ec);
    if (ec) {
        error = fmt::format("cannot copy {} to {}: {}", base, dir.string(), ec.message());
        return false;
    }
    // The table is read anew for each cell, after the previous cell's file was written, so two
    // cells of one table both take effect.
    for (auto& [v, value] : cells) {
        const fs::path file = dir / "JsonFile" / (v->table + ".json");
        json table;
        if (!engine::JsonReader::ReadFile(file.string(), engine::JsonKind::Table, table, error)) return false;
        if (!table.is_array()) {
            error = fmt::format("--vary {}: {} is not a table", v->name, file.string());
            return false;
        }
        bool found = false;
        for (auto& row : table)
            if (row.is_object() && row.contains("id") && row["id"] == v->row) {
                // A field must already be in the row: a misspelt name is reported instead of being
                // added as a new field that changes nothing the sweep meant to vary.
                if (!row.contains(v->field)) {
                    error = fmt::format("--vary {}: row {} of {} has no \"{}\"", v->name, v->row, v->table,
                                        v->field);
                    return false;
                }
                row[v->field] = value;
                // The loop goes on after a match, so each row with this id is changed.
                found = true;
            }
        if (!found) {
            error = fmt::format("--vary {}: {} has no row with id {}", v->name, v->table, v->row);
            return false;
        }
        std::ofstream out(file);
        out << table.dump(1) << "\n";
        if (!out.flush()) {
            error = "cannot write " + file.string();
            return false;
        }
    }
    return true;
}

bool Exec(sqlite3* db, const std::string& sql, std::string& error) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg) == SQLITE_OK) return true;
    error = msg ? msg : "SQLite error";
    // The message is allocated by SQLite and has to be given back to it; freeing null does
    // nothing.
    sqlite3_free(msg);
    return false;
}

// Makes an SQL text literal, in which a quote is written twice: it's becomes 'it''s'. Used for
// paths and names put into the statements.
std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("''") : std::string(1, c);
    return q + "'";
}

// One database of every point: each table with the point first, and what each point varied.
bool JoinPoints(const fs::path& out, const std::vector<std::string>& dbs, const std::vector<json>& labels,
                std::string& error) {
    // Built under a temporary name and renamed when complete, so a failed join leaves an earlier
    // results.sqlite as it was.
    const fs::path path = out / "results.sqlite", tmp = out / "results.sqlite.tmp";
    std::error_code ec;
    // The tables are created without a check for existing ones, so a leftover temporary file would
    // make the join fail.
    fs::remove(tmp, ec);
    sqlite3* db = nullptr;
    if (sqlite3_open(tmp.c_str(), &db) != SQLITE_OK) {
        error = "cannot open " + tmp.string();
        // SQLite can hand back a connection even when opening failed, and it must be closed too.
        sqlite3_close(db);
        return false;
    }
    bool ok = Exec(
        db, "CREATE TABLE points (point INTEGER NOT NULL, name TEXT NOT NULL, value TEXT NOT NULL)", error);
    for (size_t k = 0; ok && k < dbs.size(); ++k) {
        // One database is attached at a time, always as p, so the number of points doesn't run
        // into SQLite's limit on attached databases. The transaction makes the many inserts of a
        // point one commit.
        ok = Exec(db, "ATTACH DATABASE " + Quoted(dbs[k]) + " AS p", error) && Exec(db, "BEGIN", error);
        for (const std::string& t : Results::Tables()) {
            // The first point's tables give the columns, and WHERE 0 copies no rows. A table made
            // this way takes over no primary key, so the same player can appear once for each
            // point.
            if (ok && k == 0)
                ok = Exec(db, fmt::format("CREATE TABLE {0} AS SELECT 0 AS point, * FROM p.{0} WHERE 0", t),
                          error);
            // Columns are matched by position, so the points' databases must all have the same
            // columns in the same order.
            if (ok) ok = Exec(db, fmt::format("INSERT INTO {0} SELECT {1}, * FROM p.{0}", t, k), error);
        }
        for (auto& [name, value] : labels[k].items())
            if (ok)
                ok = Exec(db,
                          fmt::format("INSERT INTO points VALUES ({}, {}, {})", k, Quoted(name),
                                      Quoted(value.get<std::string>())),
                          error);
        std::string ignored;
        if (ok) ok = Exec(db, "COMMIT", error);
        // Tried even after a failure, with its own error text, so that the first reason is not
        // overwritten.
        Exec(db, "DETACH DATABASE p", ignored);
    }
    sqlite3_close(db);
    if (ok) fs::rename(tmp, path, ec);
    if (!ok || ec) {
        error = "cannot write " + path.string() + ": " + (ec ? ec.message() : error);
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}
} // namespace

bool Sweep::Parse(const std::string& text, Vary& v, std::string& error) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == text.size()) {
        error = "--vary must read NAME=V1,V2,..., not \"" + text + "\"";
        return false;
    }
    v = Vary{};
    v.name = text.substr(0, eq);
    // A bracket marks a table cell; without one the table name stays empty, which is how Run
    // recognises a knob. In Quokka_Slot[5].weight the bracket is at 11 and the closing pair at 13,
    // so the id is the one character from 12 and the field starts at 15.
    if (const size_t open = v.name.find('['); open != std::string::npos) {
        const size_t close = v.name.find("].", open);
        const auto row = close == std::string::npos
                             ? std::nullopt
                             : engine::ParseNumber<int>(v.name.substr(open + 1, close - open - 1));
        // The table name becomes part of a file name in PointData, so slashes are refused.
        if (!row || open == 0 || close + 2 >= v.name.size() ||
            v.name.find_first_of("/\\") != std::string::npos) {
            error = "--vary " + v.name + ": a table cell is written TABLE[ID].FIELD (Quokka_Slot[5].weight)";
            return false;
        }
        v.table = v.name.substr(0, open);
        v.row = *row;
        v.field = v.name.substr(close + 2);
    }
    size_t at = eq + 1;
    for (;;) {
        const size_t comma = text.find(',', at);
        const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        json value;
        if (!ParseValue(item, value)) {
            error =
                fmt::format("--vary {}: \"{}\" is not a number (a list is written 50/30/20)", v.name, item);
            return false;
        }
        v.values.push_back(value);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return true;
}

ExitCode Sweep::Run(const StudyOptions& o, const std::vector<Vary>& vary, std::string& error) {
    if (vary.empty()) {
        error = "sweep needs at least one --vary NAME=V1,V2,...";
        return ExitCode::Usage;
    }
    OutLock lock;
    // Taken before anything is written under out, and kept in scope until the report is done.
    if (ExitCode rc = lock.Take(o.out, error); rc != ExitCode::Done) return rc;
    json baseTuning = json::object();
    if (!o.tuning.empty()) {
        if (!engine::JsonReader::ReadFile(o.tuning, engine::JsonKind::Config, baseTuning, error)) {
            error = "--tuning: " + error;
            return ExitCode::Usage;
        }
        if (!baseTuning.is_object()) {
            error = "--tuning " + o.tuning + ": not a JSON object of named constants";
            return ExitCode::Usage;
        }
    }
    const fs::path out(o.out);
    std::vector<ReportStudy> studies;
    std::vector<std::string> dbs;
    std::vector<json> labels;
    const auto points = Points(vary);
    for (size_t k = 0; k < points.size(); ++k) {
        // A copy of the options, seed included, so the points differ by the varied values and not
        // by their players.
        StudyOptions s = o;
        const fs::path dir = out / "points" / std::to_string(k);
        s.out = dir.string();
        json tuning = baseTuning, label = json::object();
        std::vector<std::pair<const Vary*, json>> cells;
        std::string name;
        for (size_t i = 0; i < vary.size(); ++i) {
            const json& value = vary[i].values[points[k][i]];
            label[vary[i].name] = ValueText(value);
            name += (name.empty() ? "" : ", ") + vary[i].name + "=" + ValueText(value);
            if (vary[i].table.empty())
                tuning[vary[i].name] = value;
            else
                cells.emplace_back(&vary[i], value);
        }
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (!tuning.empty()) {
            s.tuning = (out / "points" / (std::to_string(k) + ".tuning.json")).string();
            if (!WriteJson(s.tuning, tuning, error)) return ExitCode::NotStored;
        }
        if (!cells.empty()) {
            s.dataDir = (out / "points" / (std::to_string(k) + ".data")).string();
            // Copied from the data of the sweep's own options, not from the previous point, so
            // changes don't add up from point to point.
            if (!PointData(StudyDataDir(o), s.dataDir, cells, error)) return ExitCode::Usage;
        }
        if (o.progress)
            std::fprintf(stderr, "sim sweep: point %zu of %zu: %s\n", k + 1, points.size(), name.c_str());
        if (ExitCode rc = RunStudy(s, error); rc != ExitCode::Done) {
            error = name + ": " + error;
            return rc;
        }
        // The three lists grow together: entry k of each belongs to point k, which JoinPoints
        // relies on for its point numbers.
        dbs.push_back((dir / "results.sqlite").string());
        studies.push_back({name, dbs.back(), StudyDataDir(s)});
        labels.push_back(label);
    }
    if (!JoinPoints(out, dbs, labels, error)) return ExitCode::NotStored;
    json sweep = SweepData(studies, error);
    if (sweep.is_null()) return ExitCode::NotStored;
    return WriteReport(studies, (out / "report.html").string(), error, sweep);
}

} // namespace quokka::sim
