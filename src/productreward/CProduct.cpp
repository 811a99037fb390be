/*
 * Turns rows of the product tables into prize, weight, ratio and sign-in records, and keeps a
 * stored count of how often each prize was used up. The records hold table data, while the use
 * count lives in PlayerPrefs under a key built from the product id, so it outlasts any CProduct
 * object. That is why ConsumeCount can be const.
 */
#include "productreward/CProduct.h"

#include "engine/store/PlayerPrefs.h"
#include "ui/LanguageCtrl.h"

namespace quokka::productreward {

using core::DataMgr;

namespace {
std::string UseKey(int id) {
    return "product_use_amount_" + std::to_string(id);
}
} // namespace

CProduct::CProduct(const DataMgr::Json& row)
    : ID(DataMgr::GetInt(row, "id")), colorStr(DataMgr::GetString(row, "color")),
      amount(DataMgr::GetInt(row, "amount")), maxAmount(amount) {
    // An empty name cell means the product has no name.
    std::string name = DataMgr::GetString(row, "name");
    langIndex = name.empty() ? 0 : DataMgr::GetInt(DataMgr::Cell(row, "name"));
}

std::string CProduct::GetName() const {
    return langIndex == 0 ? std::string() : ui::LanguageCtrl::GetWordByKey(langIndex);
}

int CProduct::GetUseAmount() const {
    // Table amount minus the stored uses: 5 with 2 uses gives 3. Nothing stops the result below
    // zero.
    return amount - engine::PlayerPrefs::GetInt(UseKey(ID), 0);
}

void CProduct::ConsumeCount() const {
    engine::PlayerPrefs::SetInt(UseKey(ID), engine::PlayerPrefs::GetInt(UseKey(ID), 0) + 1);
}

CWeight::CWeight(const DataMgr::Json& row)
    : productID(DataMgr::GetInt(row, "productID")), weight(DataMgr::GetWeight(row, "weight")) {}

CProductRatio::CProductRatio(const DataMgr::Json& row) : productID(DataMgr::GetInt(row, "productID")) {
    for (int n = 1; n <= 3; ++n) {
        // Columns count from 1 and the arrays from 0, so area2_ratioA and max2 land in index 1.
        ratioList[n - 1] = DataMgr::GetWeight(row, "area" + std::to_string(n) + "_ratioA");
        areaList[n - 1] = DataMgr::GetFloat(row, "max" + std::to_string(n));
    }
}

CSignData::CSignData(const DataMgr::Json& row)
    : ID(DataMgr::GetInt(row, "id")), productID(DataMgr::GetInt(row, "productID")) {}

} // namespace quokka::productreward
