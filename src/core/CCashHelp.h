#pragma once
#include "core/DataMgr.h"

namespace quokka::core {

// One row of the cash-ball table "Quokka_GetCash".
class CCashHelp {
public:
    explicit CCashHelp(const DataMgr::Json& row)
        : id(DataMgr::GetInt(row, "id")), curCash(DataMgr::GetFloat(row, "money")),
          value(DataMgr::GetFloat(row, "Value")) {}

    int id;
    // Wallet cash up to which this row gives the cash-ball type.
    float curCash;
    // Cash paid by a ball of this type before the hole's ratio.
    float value;
};

} // namespace quokka::core
