#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/Resources.h"

namespace quokka::core {

class CRewardPool;

// Loads the packaged JSON tables and converts their cells. Tables are part of
// the build: a missing, malformed or incomplete table raises TableError, which
// start-up reports as a build fault.
class DataMgr {
public:
    using Json = nlohmann::ordered_json;

    // A table that is missing, does not parse or has a cell that does not convert.
    class TableError : public engine::ResourceError {
    public:
        TableError(std::string table, const std::string& detail)
            : engine::ResourceError("data table \"" + table + "\": " + detail), mTable(std::move(table)) {}
        const std::string& table() const { return mTable; }

    private:
        std::string mTable;
    };

    // A cell that does not convert (the table name is added by the loader).
    class CellError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Parses the resource "JsonFile/" + name; throws TableError when missing or malformed.
    static Json LoadTableJsonData(const std::string& name);

    // The cell's text, parsed. Throw CellError when the text is not of the kind asked for.
    static int32_t GetInt(const Json& cell);
    static float GetFloat(const Json& cell);
    static int64_t GetLong(const Json& cell);
    static std::string GetString(const Json& cell);
    // The cell under key of a row object; throws CellError when the key is missing.
    static const Json& Cell(const Json& row, const std::string& key);
    // The conversions of the cell under key, with the key named in a failure.
    static int32_t GetInt(const Json& row, const std::string& key);
    // A weight or ratio of a draw: an integer of at least 0 (a negative one would skew every draw).
    static int32_t GetWeight(const Json& row, const std::string& key);
    static float GetFloat(const Json& row, const std::string& key);
    static int64_t GetLong(const Json& row, const std::string& key);
    static std::string GetString(const Json& row, const std::string& key);

    // Empties list, then appends one record per row of the table, in row order.
    // Any failure is reported with the table, row and cell.
    template <class Row> static void LoadRows(const std::string& name, std::vector<Row>& list) {
        list.clear();
        Json table = LoadTableJsonData(name);
        for (size_t i = 0; i < table.size(); ++i) {
            try {
                list.emplace_back(table[i]);
            } catch (const CellError& e) {
                list.clear();
                throw TableError(name, "row " + std::to_string(i) + ": " + e.what());
            }
        }
    }

    // Start-up hook; there is nothing to prepare.
    static void Init() {}
    // Empties s_RewardPoolList and loads "Magnate_Windfall" into it.
    static void InitRewardPool();

    static std::vector<CRewardPool> s_RewardPoolList;
};

} // namespace quokka::core

// s_RewardPoolList's element type, complete for every user of DataMgr.
#include "core/CRewardPool.h"
