/*
 * Copies the packaged data into a temporary root, damages chosen files there and starts the real
 * program with QUOKKA_DATA pointing at the copy, so the original stays untouched. Empty tables
 * must let a session of 300 game seconds finish with exit code 0, while broken ones must stop
 * start-up with exit code 3 and a message giving the reason. Tests that loop over cases call SetUp
 * again for each, so every case starts from a fresh copy.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/ProgramRun.h"

namespace fs = std::filesystem;
using namespace quokka;

namespace {

// The real program on a copy of the packaged data with some tables changed.
class PackagedDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("quokka-packaged-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        // This also creates the root itself, which must exist before the recursive copy can make
        // its data directory inside it.
        fs::create_directories(root / "home");
        fs::copy(QUOKKA_DATA_DIR, root / "data", fs::copy_options::recursive);
        std::ofstream(root / "settings.json") << R"({"server": "http://127.0.0.1:1"})";
    }
    void TearDown() override { fs::remove_all(root); }
    void Table(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the new text is on disk
        // before a run reads it.
        std::ofstream(root / "data" / "JsonFile" / (name + ".json"), std::ios::trunc) << text;
    }
    test::ProgramResult Run(const std::string& extra = "") {
        return test::RunQuokka("run --time 300 " + extra + " --data-dir " + (root / "home").string(),
                               "QUOKKA_DATA='" + (root / "data").string() + "' QUOKKA_GAMESDK_SETTINGS='" +
                                   (root / "settings.json").string() + "'");
    }
    fs::path root;
};

TEST_F(PackagedDataTest, EmptyTablesAreNoFaultWhereNoRowIsRequired) {
    // Quokka_Slot keeps its rows because start-up demands at least 4 of them; an empty array there
    // is a fault, as the next test shows.
    for (const auto& entry : fs::directory_iterator(root / "data" / "JsonFile"))
        if (entry.path().stem() != "Quokka_Slot") std::ofstream(entry.path(), std::ios::trunc) << "[]";
    std::ofstream(root / "campaign.json") << R"({"media_source":"Facebook Ads","campaign":"c1"})";
    // A player of the earlier version with a campaign install meets every screen.
    test::ProgramResult r = Run("--veteran --install campaign:" + (root / "campaign.json").string());
    EXPECT_EQ(r.code, 0) << r.output;
    // The exit code alone would not show that the session was played, so its closing report is
    // looked for too.
    EXPECT_NE(r.output.find("Session of 300 game seconds"), std::string::npos) << r.output;
}

TEST_F(PackagedDataTest, OnlyBrokenPackagedDataIsBlamedOnThePackagedData) {
    struct Case {
        const char* table;
        const char* text;
        const char* step;
        const char* why;
    } cases[] = {
        {"Quokka_Level", "[{\"id\": ", "LogicCtrl.Init", "does not parse"},
        {"Quokka_Slot", "[]", "LogicCtrl.Init", "needs at least 4 rows, has 0"},
        {"Tamarind_ProductSpin", "{}", "ProductRewardCtrl.Init", "is not an array of rows"},
    };
    for (const Case& c : cases) {
        // Without a fresh copy, the cut-off Quokka_Level of the first case would still be there
        // when the second one runs, and its fault could hide the one under test.
        SetUp();
        Table(c.table, c.text);
        test::ProgramResult r = Run();
        EXPECT_EQ(r.code, 3) << c.table;
        EXPECT_NE(r.output.find(std::string("start-up stopped at ") + c.step), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.why), std::string::npos) << r.output;
        // The message must name the copied directory, which also proves that the run read its data
        // from there.
        EXPECT_NE(r.output.find("(packaged data in " + (root / "data").string() + ")"), std::string::npos)
            << r.output;
    }
}

// Tables too deep for a recursive reader, too large, or with weights that would skew every draw
// stop start-up like any other fault of the packaged data, with a line and no signal.
TEST_F(PackagedDataTest, DeepHugeOrNegativePackagedDataStopsStartUp) {
    // The brackets balance, so the text is valid JSON and its depth of 100000, against a limit of
    // 256, is the only fault.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // Each text breaks one rule only. The padded table is an empty array of 5242882 bytes, over
    // the limit of 4194304. The slot table has its 4 rows and a positive weight sum of 15, so only
    // a check of each row finds the -3; rows count from 0, which makes it row 1, and the zero
    // weight before it passes.
    struct Case {
        const char* file;
        std::string text;
        const char* why;
    } cases[] = {
        {"JsonFile/Quokka_Level.json", deep, "data table \"Quokka_Level\": nests deeper than 256 levels"},
        {"JsonFile/Tamarind_Name.json", "[" + std::string(5 << 20, ' ') + "]",
         "data table \"Tamarind_Name\": is larger than 4194304 bytes"},
        {"config.json", "{\"a\":" + deep + "}",
         "config.json is not a JSON object: nests deeper than 256 levels"},
        {"JsonFile/Quokka_Slot.json",
         R"([{"id":1,"weight":0},{"id":2,"weight":-3},{"id":3,"weight":6},{"id":4,"weight":12}])",
         "row 1: key \"weight\": -3 is negative"},
        {"JsonFile/Quokka_Rate.json",
         R"([{"id":1,"rate":-1,"plan1":4,"plan2":3,"plan3":2,"plan4":2,"plan5":4,"plan6":0}])",
         "row 0: key \"rate\": -1 is negative"},
        {"JsonFile/Quokka_FreeStep.json", R"([{"id":1,"value":-5,"stepAmount":1}])",
         "key \"value\": -5 is negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SetUp();
        // Paths here start at the data directory, because config.json lies outside the JsonFile
        // folder that Table writes to.
        std::ofstream(root / "data" / c.file, std::ios::trunc) << c.text;
        test::ProgramResult r = Run();
        // Output is cut to 2000 characters so that a failure on one of the huge inputs cannot
        // flood the log.
        EXPECT_EQ(r.code, 3) << r.output.substr(0, 2000);
        EXPECT_NE(r.output.find("start-up stopped at "), std::string::npos) << r.output.substr(0, 2000);
        EXPECT_NE(r.output.find(c.why), std::string::npos) << r.output.substr(0, 2000);
    }
}

} // namespace
