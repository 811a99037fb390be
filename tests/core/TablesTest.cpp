/*
 * Loads the shipped progress and reward pool tables through LogicCtrl and DataMgr and checks the
 * rules their rows must keep, such as ids in row order, ascending thresholds and weights that
 * leave something to draw. Nothing is played here: a failure points to the table data or its
 * loading. Size checks are assertions placed ahead of the indexing that relies on them.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "core/DataMgr.h"
#include "core/LogicCtrl.h"
#include "support/GameFixture.h"

using quokka::core::DataMgr;
using quokka::core::LogicCtrl;

namespace {

using TablesTest = quokka::test::GameFixture;

// Row i must carry id i + 1, so that a row can be found by its id without a search. The id comes
// through a callable because the level rows name it lv.
template <class Row, class Id> void ExpectIdsInOrder(const std::vector<Row>& rows, Id id, const char* table) {
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(id(rows[i]), static_cast<int>(i) + 1) << table << " row " << i;
}

TEST_F(TablesTest, ShippedProgressTablesKeepTheirRules) {
    LogicCtrl::Init();
    const LogicCtrl& logic = *LogicCtrl::sInstance;

    const auto& cash = logic.cashHelpList;
    ASSERT_FALSE(cash.empty());
    ExpectIdsInOrder(
        cash, [](const auto& r) { return r.id; }, "Quokka_GetCash");
    for (size_t i = 0; i < cash.size(); ++i) {
        EXPECT_GT(cash[i].value, 0.0f);
        if (i > 0) {
            EXPECT_GT(cash[i].curCash, cash[i - 1].curCash) << "thresholds ascend";
            EXPECT_LE(cash[i].value, cash[i - 1].value) << "values do not rise";
        }
    }

    const auto& free = logic.freeWeightList;
    ASSERT_FALSE(free.empty());
    EXPECT_LE(free.size(), 6u) << "one row per card picture";
    ExpectIdsInOrder(
        free, [](const auto& r) { return r.id; }, "Quokka_FreeStep");
    // Single weights may be 0, but not all of them, or the draw would have no row to choose by
    // weight.
    int freeSum = 0;
    for (const auto& r : free) {
        EXPECT_GE(r.weight, 0);
        EXPECT_GT(r.stepAmount, 0);
        freeSum += r.weight;
    }
    EXPECT_GT(freeSum, 0);

    ASSERT_FALSE(logic.levelDataList.empty());
    ExpectIdsInOrder(
        logic.levelDataList, [](const auto& r) { return r.lv; }, "Quokka_Level");
    for (const auto& r : logic.levelDataList) {
        EXPECT_GT(r.exp, 0);
        EXPECT_GT(r.cashStep, 0);
    }

    const auto& slot = logic.lhjWeightList;
    ASSERT_GE(slot.size(), 4u);
    ExpectIdsInOrder(
        slot, [](const auto& r) { return r.id; }, "Quokka_Slot");
    int paying = 0;
    // Starts at index 1, so the first row's weight is left unchecked. Only rows from index 4 on,
    // ids 5 and up, count as paying, and at least one of them needs a weight above 0.
    for (size_t i = 1; i < slot.size(); ++i) {
        EXPECT_GE(slot[i].weight, 0);
        if (i >= 4) paying += slot[i].weight;
    }
    EXPECT_GT(paying, 0) << "an organic player's spin must have something to draw";

    const auto& holes = logic.holeRewardList;
    ASSERT_FALSE(holes.empty());
    ExpectIdsInOrder(
        holes, [](const auto& r) { return r.id; }, "Quokka_Rate");
    // A plan is a column across all the rows: its amounts, added up over the rows, must come to 8
    // at least and 16 at most.
    for (int plan = 0; plan < 6; ++plan) {
        int taken = 0;
        for (const auto& r : holes) {
            // Stops the test before amountPlan[plan] could read past the end of a short row.
            ASSERT_EQ(r.amountPlan.size(), 6u);
            EXPECT_GE(r.amountPlan[plan], 0);
            taken += r.amountPlan[plan];
        }
        EXPECT_LE(taken, 16) << "plan " << plan + 1;
        EXPECT_GE(taken, 8) << "plan " << plan + 1 << " leaves most holes empty";
    }
    for (const auto& r : holes)
        EXPECT_GT(r.ratio, 0);
}

TEST_F(TablesTest, ShippedRewardPoolsKeepTheirRules) {
    DataMgr::InitRewardPool();
    const auto& pools = DataMgr::s_RewardPoolList;
    ASSERT_GE(pools.size(), 60u) << "the last coin request reads pool 60";
    ASSERT_LE(pools.size(), 110u) << "pool counters exist for ids 1 to 110";
    for (size_t i = 0; i < pools.size(); ++i) {
        const auto& p = pools[i];
        EXPECT_EQ(p.m_ID, static_cast<int>(i) + 1) << "row n carries id n";
        EXPECT_GT(p.m_Value, 0.0f);
        EXPECT_GT(p.m_DayLimit, 0);
        // With a day limit above the life limit, the pool could never give out a full day's
        // amount.
        EXPECT_LE(p.m_DayLimit, p.m_LifeLimit);
        EXPECT_GE(p.m_ActiveDay, 1);
    }
    // Ids start at 1 and positions at 0, so pool 9 is pools[8]. The size assertion above also
    // covers pools[59] below.
    for (int id = 1; id <= 9; ++id)
        EXPECT_TRUE(pools[id - 1].IsMoney()) << "cash pool " << id;
    for (int id = 10; id <= 19; ++id)
        EXPECT_FALSE(pools[id - 1].IsMoney()) << "coin pool " << id;
    EXPECT_FALSE(pools[59].IsMoney());
    EXPECT_EQ(pools[0].m_ActiveDay, 1) << "something pays from the first day";
}

} // namespace
