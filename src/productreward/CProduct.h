#pragma once
#include <string>

#include "core/DataMgr.h"

namespace quokka::productreward {

// One prize of table "Tamarind_Product". Product 1 stands for the luck slot.
class CProduct {
public:
    CProduct() = default;
    explicit CProduct(const core::DataMgr::Json& row);

    int ID = 0;
    // Word key of the name; 0 = no name.
    int langIndex = 0;
    std::string colorStr;
    // Pieces needed to complete the prize.
    int amount = 0;
    int maxAmount = 0;

    // The name in the current language, empty without a word key.
    std::string GetName() const;
    int GetUseAmount() const;
    void ConsumeCount() const;
};

// One row of a weight table: the wheel ("Tamarind_ProductSpin"), the luck slot or the gift box.
struct CWeight {
    CWeight() = default;
    explicit CWeight(const core::DataMgr::Json& row);
    int productID = 0;
    int weight = 0;
};

// Chance of a whole piece per collected-amount area ("Tamarind_ProductRatio").
struct CProductRatio {
    CProductRatio() = default;
    explicit CProductRatio(const core::DataMgr::Json& row);
    int productID = 0;
    // Percentages, one per area.
    int ratioList[3] = {0, 0, 0};
    // Upper bounds of the areas in whole pieces, ascending.
    float areaList[3] = {0, 0, 0};
};

// One day of the sign-in table ("Tamarind_ProductSign").
struct CSignData {
    CSignData() = default;
    explicit CSignData(const core::DataMgr::Json& row);
    int ID = 0;
    int productID = 0;
};

} // namespace quokka::productreward
