#pragma once
#include "core/DataMgr.h"

namespace quokka::core {

// One player level, table "Quokka_Level".
class CLevelData {
public:
    explicit CLevelData(const DataMgr::Json& row)
        : lv(DataMgr::GetInt(row, "id")), exp(DataMgr::GetInt(row, "exp")),
          cashStep(DataMgr::GetInt(row, "cashStep")) {}

    int lv;
    // Experience needed to leave this level.
    int exp;
    // Cash steps needed at this level before a cash box is due.
    int cashStep;
};

} // namespace quokka::core
