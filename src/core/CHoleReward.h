#pragma once
#include <string>
#include <vector>

#include "core/DataMgr.h"

namespace quokka::core {

// One kind of collector hole, table "Quokka_Rate": its ratio and how many holes
// of this kind the disc shows under each of the six hole plans.
class CHoleReward {
public:
    static constexpr int kPlanCount = 6;

    explicit CHoleReward(const DataMgr::Json& row)
        : id(DataMgr::GetInt(row, "id")), ratio(DataMgr::GetWeight(row, "rate")) {
        for (int plan = 1; plan <= kPlanCount; ++plan)
            amountPlan.push_back(DataMgr::GetInt(row, "plan" + std::to_string(plan)));
    }

    int id;
    int ratio;
    std::vector<int> amountPlan;
};

} // namespace quokka::core
