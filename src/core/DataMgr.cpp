/*
 * Reads packaged JSON tables and turns their cells into typed values, with errors that say where
 * the fault lies. A record's constructor calls the keyed getters, which find the cell with Cell,
 * convert it and add the key to a failure; LoadRows adds the row and TableError the table. The one
 * shared state is s_RewardPoolList, filled by InitRewardPool.
 */
#include "core/DataMgr.h"

#include "core/CRewardPool.h"
#include "engine/base/JsonReader.h"
#include "engine/base/ParseNumber.h"
#include "engine/base/ProcessState.h"
#include "engine/base/Resources.h"

namespace quokka::core {

std::vector<CRewardPool> DataMgr::s_RewardPoolList;

namespace {

// Cells may be padded and carry a '+', as table editors write them.
template <class T> T ParseCell(const DataMgr::Json& cell, const char* kind) {
    // Converting by way of text lets the number 5 and the string "5" give the same value.
    std::string text = DataMgr::GetString(cell);
    std::optional<T> value = engine::ParseNumber<T>(text, 10, engine::NumberText::Padded);
    if (!value) throw DataMgr::CellError("\"" + text + "\" is not " + kind);
    return *value;
}

} // namespace

DataMgr::Json DataMgr::LoadTableJsonData(const std::string& name) {
    auto text = engine::Resources::LoadText("JsonFile/" + name);
    if (!text) throw TableError(name, "resource JsonFile/" + name + " is missing");
    Json table;
    // Bounded in size and nesting while parsed: a deep table stops start-up, never the stack.
    if (std::string why; !engine::JsonReader::Parse(*text, engine::JsonKind::Table, table, why))
        throw TableError(name, why);
    if (!table.is_array()) throw TableError(name, "is not an array of rows");
    // Checked up front so that the record constructors can look up keys in each row. Rows count
    // from 0 in messages, as they do in LoadRows.
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i].is_object()) throw TableError(name, "row " + std::to_string(i) + " is not an object");
    return table;
}

std::string DataMgr::GetString(const Json& cell) {
    // dump would keep the quotes of a string, so strings are taken out directly; numbers and other
    // kinds use their JSON text.
    if (cell.is_string()) return cell.get<std::string>();
    if (cell.is_null()) return "";
    return cell.dump();
}

int32_t DataMgr::GetInt(const Json& cell) {
    return ParseCell<int32_t>(cell, "an integer");
}

int64_t DataMgr::GetLong(const Json& cell) {
    return ParseCell<int64_t>(cell, "a long integer");
}

float DataMgr::GetFloat(const Json& cell) {
    return ParseCell<float>(cell, "a number");
}

// The result refers into `row`, so it must not outlive it.
const DataMgr::Json& DataMgr::Cell(const Json& row, const std::string& key) {
    auto it = row.find(key);
    if (it == row.end()) throw CellError("key \"" + key + "\" is missing");
    return *it;
}

namespace {
template <class F> auto Keyed(const DataMgr::Json& row, const std::string& key, F convert) {
    // Outside the try because Cell's message already names the key. A weight of -1 in row 3 reads
    // `row 3: key "weight": -1 is negative` and so on.
    const DataMgr::Json& cell = DataMgr::Cell(row, key);
    try {
        return convert(cell);
    } catch (const DataMgr::CellError& e) {
        throw DataMgr::CellError("key \"" + key + "\": " + e.what());
    }
}
} // namespace

int32_t DataMgr::GetInt(const Json& row, const std::string& key) {
    return Keyed(row, key, [](const Json& c) { return GetInt(c); });
}
int32_t DataMgr::GetWeight(const Json& row, const std::string& key) {
    return Keyed(row, key, [](const Json& c) {
        int32_t v = GetInt(c);
        if (v < 0) throw CellError(std::to_string(v) + " is negative; a weight or ratio is at least 0");
        return v;
    });
}
float DataMgr::GetFloat(const Json& row, const std::string& key) {
    return Keyed(row, key, [](const Json& c) { return GetFloat(c); });
}
int64_t DataMgr::GetLong(const Json& row, const std::string& key) {
    return Keyed(row, key, [](const Json& c) { return GetLong(c); });
}
std::string DataMgr::GetString(const Json& row, const std::string& key) {
    return Keyed(row, key, [](const Json& c) { return GetString(c); });
}

// A second call replaces the pools and does not double them. When loading throws TableError, the
// list is left empty.
void DataMgr::InitRewardPool() {
    LoadRows("Magnate_Windfall", s_RewardPoolList);
}

namespace {
// After this function has run, the list stays empty until InitRewardPool loads it again.
const engine::ProcessState::Registration kProcessState{engine::ProcessState::Stage::Game,
                                                       [] { DataMgr::s_RewardPoolList.clear(); }};
} // namespace

} // namespace quokka::core
