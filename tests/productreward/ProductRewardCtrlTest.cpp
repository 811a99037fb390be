/*
 * Exercises the prize wheel's rules without a screen: daily spins, winnable products, weighted
 * draws, the sign-in calendar and the default user name. The fixture loads the packaged tables
 * into the controller's single instance, and the tests steer it by writing saved preferences or by
 * editing its tables in place. Collected amounts are stored in tenths of a piece while the tables
 * give whole pieces, so the two differ by a factor of ten throughout. Draw tests compare
 * frequencies over many rounds, with tolerances wide enough for random spread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "support/GameFixture.h"

using namespace quokka;
using engine::PlayerPrefs;
using productreward::CProductRatio;
using productreward::CWeight;
using productreward::ProductRewardCtrl;

namespace {

class ProductRewardCtrlTest : public test::GameFixture {
protected:
    ProductRewardCtrl* ctrl = nullptr;

    void SetUp() override {
        GameFixture::SetUp();
        ProductRewardCtrl::Init();
        ctrl = ProductRewardCtrl::sInstance;
    }

    // Collected up to (not past) the last area, so the product cannot be won any more.
    void Complete(int productID) {
        // Adding 0.5 before the cast rounds to the nearest tenth, so a float product that lands
        // just under a whole number is not cut down by one: 4.9 becomes 49, not 48. The product
        // must have a ratio row, since at() throws for a missing key.
        float max3 = ctrl->productRatioDict.at(productID).areaList[2];
        PlayerPrefs::SetInt("product_i_has_" + std::to_string(productID), static_cast<int>(max3 * 10 + 0.5f));
    }

    // Arguments alternate ratio and upper limit for each area, the limit in whole pieces: Ratio(7,
    // 50, 2, 20, 3, 5, 4.9f) ends its last area at 4.9 pieces.
    static CProductRatio Ratio(int productID, int r1, float m1, int r2, float m2, int r3, float m3) {
        CProductRatio r;
        r.productID = productID;
        r.ratioList[0] = r1, r.ratioList[1] = r2, r.ratioList[2] = r3;
        r.areaList[0] = m1, r.areaList[1] = m2, r.areaList[2] = m3;
        return r;
    }

    // Turns a product ID into its index on the wheel, or -1 when it is absent. A check for at
    // least 1 therefore rules out both a missing product and the luck slot at position 0.
    int WheelPosition(int productID) const {
        for (size_t i = 0; i < ctrl->spinWeightList.size(); ++i)
            if (ctrl->spinWeightList[i].productID == productID) return static_cast<int>(i);
        return -1;
    }
};

} // namespace

TEST_F(ProductRewardCtrlTest, FirstStartRefreshesOnceAndNotAgain) {
    EXPECT_EQ(PlayerPrefs::GetInt("product_reward_spin_count", 0), 7);
    EXPECT_EQ(PlayerPrefs::GetInt("product_active_day", 0), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("force_show_pd_count", 0), 5);

    // The fixture's Init has already done the first refresh. A value other than 7 is saved, so a
    // second refresh on the same day would show by putting 7 back.
    PlayerPrefs::SetInt("product_reward_spin_count", 3);
    ReopenPrefs();
    ProductRewardCtrl::Init();
    EXPECT_EQ(PlayerPrefs::GetInt("product_reward_spin_count", 0), 3);
    // Loading again keeps one copy of each row.
    EXPECT_EQ(ProductRewardCtrl::sInstance->productList.size(), 9u);
    EXPECT_EQ(ProductRewardCtrl::sInstance->spinWeightList.size(), 8u);
}

TEST_F(ProductRewardCtrlTest, DailySpinCycle) {
    // With no stored count the spin still counts as free, and using it leaves 1 rather than 6.
    PlayerPrefs::DeleteKey("product_reward_spin_count");
    EXPECT_TRUE(ctrl->IsFreeSpin());
    EXPECT_FALSE(ctrl->IsWatchADSpin());
    ctrl->OnUseSpinCount();
    EXPECT_EQ(PlayerPrefs::GetInt("product_reward_spin_count", -1), 1);

    ctrl->RefreshDay();
    EXPECT_TRUE(ctrl->IsFreeSpin());
    ctrl->OnUseSpinCount();
    // A refreshed day holds seven spins: the free one takes the count from 7 to 6, and the six
    // video spins take it from 6 to 0.
    for (int videos = 6; videos >= 1; --videos) {
        EXPECT_FALSE(ctrl->IsFreeSpin());
        EXPECT_TRUE(ctrl->IsWatchADSpin()) << videos;
        ctrl->OnUseSpinCount();
    }
    EXPECT_FALSE(ctrl->IsWatchADSpin());
    // Using a spin at zero must not push the stored count below zero.
    ctrl->OnUseSpinCount();
    EXPECT_EQ(PlayerPrefs::GetInt("product_reward_spin_count", -1), 0);

    // A refresh makes the active day one more than the last signed day, here 3 + 1 = 4, which
    // opens the next sign-in.
    PlayerPrefs::SetInt("product_sign_day", 3);
    ctrl->RefreshDay();
    EXPECT_EQ(PlayerPrefs::GetInt("product_active_day", 0), 4);
    EXPECT_TRUE(ctrl->IsFreeSpin());
}

TEST_F(ProductRewardCtrlTest, ShippedTablesKeepTheirRules) {
    // Names are looked up through the language tables, so these must be loaded before GetName is
    // called.
    ui::LanguageCtrl::Init();
    const auto& products = ctrl->productList;
    for (size_t i = 0; i < products.size(); ++i) {
        EXPECT_EQ(products[i].ID, static_cast<int>(i) + 1);
        EXPECT_EQ(products[i].maxAmount, products[i].amount);
        EXPECT_GT(products[i].amount, 0);
        if (products[i].ID != 9) {
            EXPECT_FALSE(products[i].GetName().empty()) << products[i].ID;
        }
    }
    // Product 9 is on the wheel without a name.
    EXPECT_EQ(ctrl->GetProduct(9)->langIndex, 0);
    EXPECT_GE(WheelPosition(9), 0);

    // Eight wheel positions, the luck slot at position 0.
    ASSERT_EQ(ctrl->spinWeightList.size(), 8u);
    EXPECT_EQ(ctrl->spinWeightList[0].productID, 1);
    for (const auto& w : ctrl->spinWeightList)
        EXPECT_NE(ctrl->GetProduct(w.productID), nullptr);

    // Every luck product is on the wheel, and the luck slot is not in its own table.
    for (const auto& w : ctrl->luckWeightList) {
        EXPECT_GE(WheelPosition(w.productID), 1) << w.productID;
        EXPECT_NE(w.productID, 1);
    }
    for (const auto& w : ctrl->giftWeightList)
        EXPECT_NE(ctrl->GetProduct(w.productID), nullptr);

    // Areas ascend and the last one stops a whole piece short of the prize, so the shown
    // amount never passes the piece count.
    for (const auto& [id, r] : ctrl->productRatioDict) {
        EXPECT_EQ(r.productID, id);
        ASSERT_NE(ctrl->GetProduct(id), nullptr);
        EXPECT_GE(WheelPosition(id), 1) << id;
        EXPECT_LT(r.areaList[0], r.areaList[1]);
        EXPECT_LT(r.areaList[1], r.areaList[2]);
        // Worked example: with a 10-piece prize and a last limit of 9, the final possible win
        // starts at 89 tenths. A whole piece then gives 99, shown as 9.9 of 10.
        EXPECT_LE(r.areaList[2], ctrl->GetProduct(id)->amount - 1.0f) << id;
        // A ratio r gives a whole piece r + 1 times in 100, so 0 still means 1 in 100 and 99 means
        // every time.
        for (int ratio : r.ratioList) {
            EXPECT_GE(ratio, 0);
            EXPECT_LE(ratio, 99);
        }
    }
    // Product 4 is the ticker's money prize: never a real win.
    EXPECT_EQ(ctrl->productRatioDict.count(4), 0u);
    EXPECT_FALSE(ctrl->nameList.empty());
    ctrl->InitSignJson();
    EXPECT_EQ(ctrl->signDataList.size(), 14u);

    // A fresh player can win the luck slot and open the feature (when a version-1 player).
    EXPECT_TRUE(ctrl->IsHasLuckAmount());
    PlayerPrefs::SetInt("game_version", 1);
    EXPECT_TRUE(ctrl->IsOpenProductReward());
}

TEST_F(ProductRewardCtrlTest, AnEmptyNameTableLeavesTheTickerWithoutNames) {
    // The packaged tables, with the name table replaced.
    std::filesystem::path root = dir / "data";
    std::filesystem::create_directories(root / "JsonFile");
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(QUOKKA_DATA_DIR) / "JsonFile"))
        std::filesystem::copy_file(entry.path(), root / "JsonFile" / entry.path().filename());
    engine::Resources::SetRoot(root.string());
    // Counted from the complete tables loaded in SetUp, to compare with the load that has no
    // names.
    const size_t ratios = ctrl->productRatioDict.size();
    // The lambda below resets the controller, so the old pointer must not be used after this.
    ctrl = nullptr;
    auto nameTable = [&](const char* text) {
        std::ofstream(root / "JsonFile" / "Tamarind_Name.json", std::ios::trunc) << text;
        // Without the reset the next Init would not be sure to read the table just written.
        ProductRewardCtrl::Reset();
    };

    nameTable(" [ ] ");
    ProductRewardCtrl::Init();
    ASSERT_NE(ProductRewardCtrl::sInstance, nullptr);
    EXPECT_TRUE(ProductRewardCtrl::sInstance->nameList.empty());
    EXPECT_EQ(ProductRewardCtrl::sInstance->productRatioDict.size(), ratios)
        << "the tables after the names still load";

    // A broken name table is still a fault of the build.
    nameTable("[{\"name\": ");
    EXPECT_THROW(ProductRewardCtrl::Init(), core::DataMgr::TableError);
    // Well-formed JSON of the wrong kind is refused too: the table has to be an array, and only an
    // empty array counts as having no names.
    nameTable("{}");
    EXPECT_THROW(ProductRewardCtrl::Init(), core::DataMgr::TableError);
    // The resource root is shared by the whole process, so it goes back to the packaged data for
    // the tests that follow.
    engine::Resources::SetRoot(QUOKKA_DATA_DIR);
}

TEST_F(ProductRewardCtrlTest, CanUseFollowsTheLastArea) {
    ctrl->productRatioDict[7] = Ratio(7, 50, 2, 20, 3, 5, 4.9f);
    // The last limit of 4.9 pieces is 49 tenths and is itself excluded: 48 can still win, 49
    // cannot.
    PlayerPrefs::SetInt("product_i_has_7", 48);
    EXPECT_TRUE(ctrl->IsProductCanUse(7));
    PlayerPrefs::SetInt("product_i_has_7", 49);
    EXPECT_FALSE(ctrl->IsProductCanUse(7));
    EXPECT_EQ(ctrl->GetProductRewardAmount(7), 0);
    // No ratio row: never won, worth nothing.
    EXPECT_FALSE(ctrl->IsProductCanUse(4));
    EXPECT_EQ(ctrl->GetProductRewardAmount(4), 0);
    EXPECT_FALSE(ctrl->IsProductCanUse(42));
}

TEST_F(ProductRewardCtrlTest, AmountOfAWinByArea) {
    // 4.9 pieces with max1 = 5: area 1 decides (ratio 30: a whole piece 31 times in 100).
    ctrl->productRatioDict[2] = Ratio(2, 30, 5, 80, 8, 0, 9);
    // Each limit belongs to the next area. 49 tenths is below 5 pieces and uses ratio 30, giving
    // 0.31; 50 moves on to ratio 80, giving 0.81; 80 moves on to ratio 0, giving 0.01. At 90 the
    // last area is used up and the win is worth nothing.
    struct Case {
        int collected;
        double wholeShare;
    } cases[] = {{49, 0.31}, {0, 0.31}, {50, 0.81}, {79, 0.81}, {80, 0.01}, {89, 0.01}};
    for (const auto& c : cases) {
        PlayerPrefs::SetInt("product_i_has_2", c.collected);
        int whole = 0, tenths = 0;
        for (int i = 0; i < 20000; ++i) {
            int amount = ctrl->GetProductRewardAmount(2);
            ASSERT_TRUE(amount == 10 || amount == 1) << amount;
            (amount == 10 ? whole : tenths)++;
        }
        // For a share of 0.31 over 20000 draws the standard deviation is about 0.0033, so 0.012
        // leaves more than three and a half of them.
        EXPECT_NEAR(whole / 20000.0, c.wholeShare, 0.012) << "collected " << c.collected;
    }
    PlayerPrefs::SetInt("product_i_has_2", 90);
    EXPECT_EQ(ctrl->GetProductRewardAmount(2), 0);
}

TEST_F(ProductRewardCtrlTest, WheelFollowsTheWeightsOfWinnableProducts) {
    Complete(3);
    std::map<int, double> expected;
    double sum = 0;
    for (size_t i = 0; i < ctrl->spinWeightList.size(); ++i) {
        const auto& w = ctrl->spinWeightList[i];
        // A product that cannot be won loses its weight entirely, and the others share the wheel
        // in proportion to what remains.
        double weight = ctrl->IsProductCanUse(w.productID) ? w.weight : 0;
        expected[static_cast<int>(i)] = weight;
        sum += weight;
    }
    ASSERT_GT(sum, 0);
    std::map<int, int> counts;
    const int draws = 40000;
    for (int i = 0; i < draws; ++i)
        ++counts[ctrl->GetSpinResultID()];
    for (auto& [position, weight] : expected)
        EXPECT_NEAR(counts[position] / double(draws), weight / sum, 0.01) << "position " << position;
    EXPECT_EQ(counts[WheelPosition(3)], 0);
    EXPECT_EQ(counts[WheelPosition(9)], 0);
    EXPECT_GT(counts[0], 0);
}

TEST_F(ProductRewardCtrlTest, LuckDrawGivesTwoDifferentRows) {
    std::map<int, int> seen;
    for (int i = 0; i < 5000; ++i) {
        auto [a, b] = ctrl->GetLuckResultID();
        ASSERT_NE(a, b);
        ASSERT_GE(WheelPosition(a), 1);
        ASSERT_GE(WheelPosition(b), 1);
        ++seen[a];
    }
    // Every row has to come up first at least once, so no luck product is shut out of the first
    // draw.
    EXPECT_EQ(seen.size(), ctrl->luckWeightList.size());

    // With two winnable rows left, the pair is always those two.
    for (const auto& w : ctrl->luckWeightList)
        if (w.productID != 3 && w.productID != 7) Complete(w.productID);
    for (int i = 0; i < 200; ++i) {
        auto [a, b] = ctrl->GetLuckResultID();
        // Sets are compared because either product may be drawn first.
        EXPECT_EQ(std::set<int>({a, b}), std::set<int>({3, 7}));
    }
}

// The luck slot pays two different products, so a single winnable row is not enough to keep it
// open. Position 0 is also the answer when nothing can be won, but product 7 keeps its weight
// here, so 0 must not appear.
TEST_F(ProductRewardCtrlTest, OneWinnableLuckRowClosesTheLuckSlot) {
    for (const auto& w : ctrl->luckWeightList)
        if (w.productID != 7) Complete(w.productID);
    EXPECT_FALSE(ctrl->IsHasLuckAmount());
    EXPECT_FALSE(ctrl->IsProductCanUse(1));
    for (int i = 0; i < 500; ++i)
        EXPECT_NE(ctrl->GetSpinResultID(), 0);
}

TEST_F(ProductRewardCtrlTest, NothingLeftToWin) {
    PlayerPrefs::SetInt("game_version", 1);
    for (const auto& [id, r] : ctrl->productRatioDict)
        Complete(id);
    EXPECT_FALSE(ctrl->IsOpenProductReward());
    // With no weight left both draws fall back to the first entry, and the luck pair is then the
    // same product twice.
    EXPECT_EQ(ctrl->GetSpinResultID(), 0);
    auto [a, b] = ctrl->GetLuckResultID();
    EXPECT_EQ(a, ctrl->luckWeightList[0].productID);
    EXPECT_EQ(b, ctrl->luckWeightList[0].productID);
}

TEST_F(ProductRewardCtrlTest, FeatureOpensOnlyForVersionOnePlayers) {
    // A new install is version 2 once the daily state has set it.
    PlayerPrefs::SetInt("game_version", 2);
    EXPECT_FALSE(ctrl->IsOpenProductReward());
    PlayerPrefs::SetInt("game_version", 1);
    EXPECT_TRUE(ctrl->IsOpenProductReward());
}

TEST_F(ProductRewardCtrlTest, CollectedAndConsumedAmountsPersist) {
    ctrl->AddsProductAmount(2, 10);
    ctrl->AddsProductAmount(2, 1);
    // Two uses lower the remaining amount by 2 while amount itself stays as loaded; product 99
    // does not exist and the call is ignored.
    ctrl->OnConsumeProductCount(6);
    ctrl->OnConsumeProductCount(6);
    ctrl->OnConsumeProductCount(99);
    ReopenPrefs();
    ProductRewardCtrl::Init();
    auto* again = ProductRewardCtrl::sInstance;
    EXPECT_EQ(again->GetHasProductAmount(2), 11);
    EXPECT_EQ(again->GetProduct(6)->GetUseAmount(), again->GetProduct(6)->amount - 2);
    EXPECT_EQ(again->GetMaxProductAmount(2), 10);
    EXPECT_EQ(again->GetMaxProductAmount(0), 0);
}

TEST_F(ProductRewardCtrlTest, DefaultUserNameIsMadeOnceAndKept) {
    std::string name = ctrl->GetUserName();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(name, m, std::regex(R"(user(\d{2,3})(\d{2,3})(\d{1,2}))"))) << name;
    EXPECT_EQ(ctrl->GetUserName(), name);
    ReopenPrefs();
    EXPECT_EQ(ctrl->GetUserName(), name);
    ctrl->SetUserName("Quokka");
    EXPECT_EQ(ctrl->GetUserName(), "Quokka");

    // Over many fresh names every part stays in its range.
    for (int i = 0; i < 300; ++i) {
        // An empty stored name counts as no name, so the next read makes a new one.
        ctrl->SetUserName("");
        std::string n = ctrl->GetUserName();
        ASSERT_EQ(n.rfind("user", 0), 0u);
        std::string digits = n.substr(4);
        // Two letters' codes of 97..123 then 0..98.
        size_t first = digits[0] == '1' ? 3 : 2;
        size_t second = digits[first] == '1' ? 3 : 2;
        int r1 = std::stoi(digits.substr(0, first)) - 97;
        int r2 = std::stoi(digits.substr(first, second)) - 97;
        int r3 = std::stoi(digits.substr(first + second));
        EXPECT_TRUE(r1 >= 0 && r1 <= 26 && r2 >= 0 && r2 <= 26 && r3 >= 0 && r3 <= 98) << n;
    }
}

TEST_F(ProductRewardCtrlTest, SignInNeedsAnActiveDayAndStopsAtFourteen) {
    EXPECT_EQ(ctrl->GetSignDay(), 0);
    EXPECT_TRUE(ctrl->IsCanSign());
    // Signing needs the active day to be ahead of the signed day: 1 against 0 is allowed, 1
    // against 1 is not.
    PlayerPrefs::SetInt("product_sign_day", 1);
    EXPECT_FALSE(ctrl->IsCanSign());
    // An active day far ahead leaves the calendar's fourteen rows as the only limit: 13 signed
    // days allow one more, 14 do not.
    PlayerPrefs::SetInt("product_active_day", 20);
    PlayerPrefs::SetInt("product_sign_day", 14);
    EXPECT_FALSE(ctrl->IsCanSign());
    PlayerPrefs::SetInt("product_sign_day", 13);
    EXPECT_TRUE(ctrl->IsCanSign());
}
