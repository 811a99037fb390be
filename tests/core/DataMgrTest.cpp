/*
 * Checks how JSON tables turn into typed rows and what is reported when they cannot. Each test
 * writes small tables into the fixture's directory, loads them through DataMgr and looks at the
 * rows or the error text. A value that does not convert raises a CellError; loading a whole table
 * reports a TableError that names the table and, where it applies, the row and key.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/CHoleReward.h"
#include "core/CLHJWeight.h"
#include "core/CRewardPool.h"
#include "core/DataMgr.h"
#include "support/GameFixture.h"

using quokka::core::CHoleReward;
using quokka::core::CLHJWeight;
using quokka::core::DataMgr;

namespace {

class DataMgrTest : public quokka::test::GameFixture {
protected:
    // The base fixture runs first because it provides dir. Tables are then looked up in the
    // JsonFile folder under the new root, so the game's own data is not read.
    void SetUp() override {
        GameFixture::SetUp();
        std::filesystem::create_directories(dir / "data" / "JsonFile");
        quokka::engine::Resources::SetRoot((dir / "data").string());
    }
    // Binary mode keeps line ends as written, which the line and column check relies on. The
    // temporary stream closes at the end of the statement, so the file is complete before a load.
    void Table(const std::string& name, const std::string& text) {
        std::ofstream(dir / "data" / "JsonFile" / (name + ".json"), std::ios::binary) << text;
    }
    // The message of the TableError the call raises, or "" when it raises none.
    template <class F> std::string TableErrorOf(F call) {
        // Only TableError is turned into text; any other exception passes through and fails the
        // test.
        try {
            call();
        } catch (const DataMgr::TableError& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(DataMgrTest, CellsConvertFromNumbersAndNumberStrings) {
    auto cells = DataMgr::Json::parse(R"({"a": "12", "b": 12, "c": " -7 ", "f": "1.25", "g": 2, "h": 0.1,
                                          "l": "9000000000", "s": "text", "n": 3.5})");
    EXPECT_EQ(DataMgr::GetInt(cells["a"]), 12);
    EXPECT_EQ(DataMgr::GetInt(cells["b"]), 12);
    EXPECT_EQ(DataMgr::GetInt(cells["c"]), -7);
    EXPECT_FLOAT_EQ(DataMgr::GetFloat(cells["f"]), 1.25f);
    EXPECT_FLOAT_EQ(DataMgr::GetFloat(cells["g"]), 2.0f);
    EXPECT_FLOAT_EQ(DataMgr::GetFloat(cells["h"]), 0.1f);
    EXPECT_EQ(DataMgr::GetLong(cells["l"]), 9000000000LL);
    EXPECT_EQ(DataMgr::GetString(cells["s"]), "text");
    EXPECT_EQ(DataMgr::GetString(cells["b"]), "12");

    // A whole number is required: "text" is none, "1.25" and 3.5 have a fraction, and 9000000000
    // exceeds the int limit of 2147483647, though GetLong accepts it.
    for (const char* bad : {"s", "f", "n", "l"})
        EXPECT_THROW(DataMgr::GetInt(cells[bad]), DataMgr::CellError) << bad;
    EXPECT_THROW(DataMgr::GetFloat(cells["s"]), DataMgr::CellError);
    // Caught by hand because the message has to name the missing key. FAIL is reached if nothing
    // is thrown.
    try {
        DataMgr::GetInt(cells, "missing");
        FAIL();
    } catch (const DataMgr::CellError& e) {
        EXPECT_NE(std::string(e.what()).find("\"missing\""), std::string::npos);
    }
}

TEST_F(DataMgrTest, MissingOrMalformedTablesAreBuildFaults) {
    Table("Broken", "[{\"id\": 1},\n {\"id\": 2,,}]");
    Table("Object", "{\"id\": 1}");
    Table("Empty", "[]");
    Table("Scalars", "[1, 2]");
    // 1e400 is valid JSON but too large for a double.
    Table("Huge", "[{\"id\": 2, \"money\": 1e400}]");
    struct Case {
        const char* table;
        const char* mention;
    } cases[] = {{"Nowhere", "missing"},
                 {"Broken", "line 2, column 11"},
                 {"Object", "not an array"},
                 {"Scalars", "row 0"},
                 {"Huge", "number overflow parsing '1e400'"}};
    for (const auto& c : cases) {
        std::string message = TableErrorOf([&] { DataMgr::LoadTableJsonData(c.table); });
        EXPECT_NE(message.find(std::string("\"") + c.table + "\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.mention), std::string::npos) << message;
    }
    // An empty array is a valid table: it gives no rows and no error.
    EXPECT_EQ(TableErrorOf([] { EXPECT_TRUE(DataMgr::LoadTableJsonData("Empty").empty()); }), "");
}

TEST_F(DataMgrTest, BadCellNamesTableRowAndKeyAndLeavesNoHalfTable) {
    // Rows are counted from 0, so the bad cell with id 2 is in row 1. The first row converts, yet
    // rows must stay empty: a table is handed over whole or not at all.
    Table("Quokka_Slot", R"([{"id": 1, "weight": 5}, {"id": 2, "weight": "heavy"}])");
    std::vector<CLHJWeight> rows;
    std::string message = TableErrorOf([&] { DataMgr::LoadRows("Quokka_Slot", rows); });
    EXPECT_NE(message.find("\"Quokka_Slot\""), std::string::npos) << message;
    EXPECT_NE(message.find("row 1"), std::string::npos) << message;
    EXPECT_NE(message.find("\"weight\""), std::string::npos) << message;
    EXPECT_TRUE(rows.empty());

    Table("Quokka_Slot", R"([{"id": 1, "weight": 5}, {"id": 2}])");
    message = TableErrorOf([&] { DataMgr::LoadRows("Quokka_Slot", rows); });
    EXPECT_NE(message.find("key \"weight\" is missing"), std::string::npos) << message;
}

// The keys are shuffled on purpose, so the plans must be placed by their number and not by their
// position in the file.
TEST_F(DataMgrTest, RatePlansComeFromPlan1ToPlan6InOrder) {
    Table(
        "Quokka_Rate",
        R"([{"plan6": 6, "plan1": "1", "rate": 5, "plan3": 3, "plan2": 2, "id": 1, "plan5": 5, "plan4": 4}])");
    std::vector<CHoleReward> rows;
    DataMgr::LoadRows("Quokka_Rate", rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ratio, 5);
    EXPECT_EQ(rows[0].amountPlan, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

// The pool list is static, so a second load has to replace the rows; appending would give four.
// The value cell may be text or a number and is kept as text in both cases.
TEST_F(DataMgrTest, LoadingTwiceKeepsOneCopyOfEachRow) {
    Table("Magnate_Windfall", R"([{"id": 1, "pool_id": 1, "day_limit": 2, "life_limit": 5, "reward_type": 1,
                                    "value": "0.5", "active_day": 1},
                                   {"id": 2, "pool_id": 2, "day_limit": 3, "life_limit": 9, "reward_type": 2,
                                    "value": 100, "active_day": 3}])");
    DataMgr::InitRewardPool();
    DataMgr::InitRewardPool();
    ASSERT_EQ(DataMgr::s_RewardPoolList.size(), 2u);
    const auto& pool = DataMgr::s_RewardPoolList[0];
    EXPECT_TRUE(pool.IsMoney());
    EXPECT_FALSE(DataMgr::s_RewardPoolList[1].IsMoney());
    EXPECT_EQ(pool.GetLocalValue(), "0.5");
    EXPECT_EQ(DataMgr::s_RewardPoolList[1].GetLocalValue(), "100");
}

} // namespace
