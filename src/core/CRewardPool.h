#pragma once
#include <string>

#include "core/DataMgr.h"

namespace quokka::core {

// One cash or coin reward pool, table "Magnate_Windfall". Row n carries id n.
class CRewardPool {
public:
    explicit CRewardPool(const DataMgr::Json& row);

    bool IsMoney() const { return m_RewardType == 1; }
    // m_Value as decimal text.
    std::string GetLocalValue() const;
    void Print() const;
    bool IsActivePool() const;
    // Below both the lifetime and today's limit.
    bool IsCanUse() const;
    // Payments left today: 0 for an inactive pool, else the smaller of the two limits' remainders.
    int GetTodayUseAmount() const;
    int GetCanUseAmount() const { return GetTodayUseAmount(); }

    int m_ID;
    int m_TypeID;
    int m_DayLimit;
    int m_LifeLimit;
    int m_RewardType;
    float m_Value;
    int m_ActiveDay;
};

} // namespace quokka::core
