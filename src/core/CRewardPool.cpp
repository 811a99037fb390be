/*
 * Compares a pool's table limits with the payment counts kept by PropCtrl, to tell whether the
 * pool may pay and how often it still can today. The counts are read again on each call, so a pool
 * object holds nothing but its row.
 */
#include "core/CRewardPool.h"

#include <algorithm>

#include "core/PropCtrl.h"
#include "foundation/Log.h"

namespace quokka::core {
namespace {
// Ids start at 1, so id 3 reads counts[2]; an id without an entry counts as 0.
int CountAt(const std::vector<int>& counts, int id) {
    return id >= 1 && static_cast<size_t>(id) <= counts.size() ? counts[static_cast<size_t>(id - 1)] : 0;
}
} // namespace

CRewardPool::CRewardPool(const DataMgr::Json& row)
    : m_ID(DataMgr::GetInt(row, "id")), m_TypeID(DataMgr::GetInt(row, "pool_id")),
      m_DayLimit(DataMgr::GetInt(row, "day_limit")), m_LifeLimit(DataMgr::GetInt(row, "life_limit")),
      m_RewardType(DataMgr::GetInt(row, "reward_type")), m_Value(DataMgr::GetFloat(row, "value")),
      m_ActiveDay(DataMgr::GetInt(row, "active_day")) {}

std::string CRewardPool::GetLocalValue() const {
    return fmt::format("{}", m_Value);
}

void CRewardPool::Print() const {
    foundation::Log::printc(m_ID, m_Value);
}

bool CRewardPool::IsActivePool() const {
    const auto& active = PropCtrl::s_ActiveRewardPool;
    return std::find(active.begin(), active.end(), m_ID) != active.end();
}

bool CRewardPool::IsCanUse() const {
    // CountAt gives 0 for an id without an entry, which would look like an unused pool, so ids
    // outside the range are refused first.
    if (m_ID < 1 || m_ID > PropCtrl::REWARD_MAX_AMOUNT) return false;
    return CountAt(PropCtrl::s_LifeRewardPoolCount, m_ID) < m_LifeLimit &&
           CountAt(PropCtrl::s_TodayRewardPoolCount, m_ID) < m_DayLimit;
}

int CRewardPool::GetTodayUseAmount() const {
    if (!IsActivePool()) return 0;
    // With day limit 5 and 2 paid today, life limit 10 and 9 paid in all, 3 and 1 remain and the
    // answer is 1.
    int today = m_DayLimit - CountAt(PropCtrl::s_TodayRewardPoolCount, m_ID);
    int life = m_LifeLimit - CountAt(PropCtrl::s_LifeRewardPoolCount, m_ID);
    // A count above its limit (a table edited between runs) is a debt that the other pools' sums see.
    return std::min(today, life);
}

} // namespace quokka::core
