#pragma once
#include "core/DataMgr.h"

namespace quokka::core {

// One outcome of the free-step slot machine, table "Quokka_FreeStep".
class CFreeStepWeight {
public:
    explicit CFreeStepWeight(const DataMgr::Json& row)
        : id(DataMgr::GetInt(row, "id")), weight(DataMgr::GetWeight(row, "value")),
          stepAmount(DataMgr::GetInt(row, "stepAmount")) {}

    int id;
    int weight;
    int stepAmount;
};

} // namespace quokka::core
