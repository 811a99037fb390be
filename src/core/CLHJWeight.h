#pragma once
#include "core/DataMgr.h"

namespace quokka::core {

// One outcome of the main slot machine, table "Quokka_Slot".
class CLHJWeight {
public:
    explicit CLHJWeight(const DataMgr::Json& row)
        : id(DataMgr::GetInt(row, "id")), weight(DataMgr::GetWeight(row, "weight")) {}

    int id;
    int weight;
};

} // namespace quokka::core
