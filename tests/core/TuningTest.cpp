// The game constants a study may change: read from $QUOKKA_TUNING over the game's own
// values, and a file that is not what it should be refused with its reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/DataMgr.h"
#include "core/LogicCtrl.h"
#include "core/Tuning.h"
#include "support/GameFixture.h"

using quokka::core::DataMgr;
using quokka::core::LogicCtrl;
using quokka::core::Tuning;
namespace fs = std::filesystem;

namespace {
class TuningTest : public quokka::test::GameFixture {
protected:
    // Tuning is shared by the whole process. The variable has to go before the reload, or Load
    // would read the test's file again and its values would leak into later tests.
    void TearDown() override {
        ::unsetenv("QUOKKA_TUNING");
        Tuning::Load();
        GameFixture::TearDown();
    }
    std::string Write(const std::string& name, const std::string& text) {
        const fs::path p = dir / name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned. An existing file of that name is replaced.
        std::ofstream(p) << text;
        return p.string();
    }
    // The reason start-up gives for the file, or "" when it reads.
    static std::string LoadError(const std::string& path) {
        ::setenv("QUOKKA_TUNING", path.c_str(), 1);
        try {
            Tuning::Load();
        } catch (const DataMgr::TableError& e) {
            return e.what();
        }
        return "";
    }
};
} // namespace

TEST_F(TuningTest, WithoutAFileEveryConstantIsTheGamesOwn) {
    ::unsetenv("QUOKKA_TUNING");
    Tuning::Load();
    // Comparing with a default-constructed Tuning shows that nothing was overridden; the literal
    // below pins the defaults themselves, so changing one means changing it here too.
    EXPECT_EQ(Tuning::Get().ToJson(), Tuning{}.ToJson());
    EXPECT_EQ(Tuning::Get().ToJson(),
              nlohmann::json::parse(R"({"slotCashPops": [30, 20, 10], "slotCoinPops": [50, 30, 20],
                  "cashTarget": 150, "coinTarget": 100000000, "dailyFreeStepVideos": 50,
                  "ballRegenSeconds": 60, "ballCap": 50, "feverSeconds": 20})"));
}

// The slot's pops, the day's videos and the fever's length follow the file the game started with.
TEST_F(TuningTest, TheGamePaysWhatTheFileSays) {
    ASSERT_EQ(LoadError(Write("t.json", R"({"slotCoinPops": [100, 60, 40], "slotCashPops": [3, 2, 1],
        "dailyFreeStepVideos": 7, "feverSeconds": 5})")),
              "");
    LogicCtrl::Init();
    LogicCtrl& logic = *LogicCtrl::sInstance;
    // The amounts are running totals. Outcomes 5, 6 and 7 add the three coin pops in turn, 100 +
    // 60 + 40 = 200; outcome 2 then adds the first cash pop, 3, and outcome 4 the third, 1, giving
    // 4.
    for (auto [id, coins, cash] :
         {std::tuple{5, 100, 0}, {6, 160, 0}, {7, 200, 0}, {2, 200, 3}, {4, 200, 4}}) {
        logic.GetLHJReward(id);
        EXPECT_EQ(logic.lhjPopCoinAmount, coins) << "after outcome " << id;
        EXPECT_EQ(logic.lhjPopCashAmount, cash) << "after outcome " << id;
    }
    // The daily allowance is taken from the tuning when the day is refreshed, so it is read after
    // this call.
    logic.RefreshDay();
    EXPECT_EQ(logic.GetFreeAdStepAmount(), 7);
    logic.OpenFreeMode();
    EXPECT_FLOAT_EQ(logic.freeModeTime, 5);
    EXPECT_EQ(Tuning::Get().ballCap, 50) << "a key the file leaves out keeps the game's value";
}

TEST_F(TuningTest, ABadFileIsRefusedWithItsReason) {
    struct Case {
        std::string text, reason;
    } cases[] = {
        {R"({"slotCoinPop": [1, 2, 3]})", "unknown key \"slotCoinPop\""},
        {R"({"ballCap": "50"})", "\"ballCap\" must be a whole number"},
        {R"({"ballCap": 2.5})", "\"ballCap\" must be a whole number"},
        {R"({"ballRegenSeconds": 0})", "\"ballRegenSeconds\" must lie in"},
        {R"({"slotCoinPops": [1, 2]})", "\"slotCoinPops\" must be a list of three"},
        {R"([1, 2])", "not a JSON object"},
        {R"({"ballCap": )", "does not parse"},
    };
    for (auto& c : cases) {
        const std::string why = LoadError(Write("bad.json", c.text));
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.text << " gave: " << why;
        EXPECT_NE(why.find("tuning"), std::string::npos) << why;
    }
    fs::create_directories(dir / "folder");
    EXPECT_NE(LoadError((dir / "folder").string()).find("not a regular file"), std::string::npos);
    // The target is a valid file, so the link alone is the reason for the refusal.
    fs::create_symlink(Write("real.json", "{}"), dir / "link.json");
    EXPECT_NE(LoadError((dir / "link.json").string()).find("symbolic link"), std::string::npos);
    // Leading spaces are legal JSON, so these 4194306 bytes would parse and only the size is at
    // fault.
    EXPECT_NE(LoadError(Write("big.json", std::string(4 << 20, ' ') + "{}")).find("larger than"),
              std::string::npos);
    EXPECT_NE(LoadError((dir / "missing.json").string()).find("does not exist"), std::string::npos);
}
