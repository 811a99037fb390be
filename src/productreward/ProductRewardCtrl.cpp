/*
 * Decides what the lucky spin can give and records what the player has collected. Init loads the
 * tables into one shared instance, and the draws then combine their weights with the collected
 * amounts, so that finished products drop out. Progress, the spin counter, the sign-in days and
 * the user name are kept in PlayerPrefs and read afresh on each call, so replacing the instance
 * loses none of them. Collected amounts are stored in tenths of a piece, while the area bounds of
 * the ratio table are in whole pieces.
 */
#include "productreward/ProductRewardCtrl.h"

#include <algorithm>

#include "core/DataMgr.h"
#include "core/PropCtrl.h"
#include "core/ToolUnit.h"
#include "engine/base/Debug.h"
#include "engine/base/Math.h"
#include "engine/base/ProcessState.h"
#include "engine/base/Random.h"
#include "engine/base/Resources.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/Log.h"

namespace quokka::productreward {

using core::DataMgr;
using engine::PlayerPrefs;
using foundation::Log;

namespace {
constexpr const char* kActiveDay = "product_active_day";
constexpr const char* kSignDay = "product_sign_day";
constexpr const char* kSpinCount = "product_reward_spin_count";
constexpr const char* kForceShow = "force_show_pd_count";
constexpr const char* kUserName = "product_user_name";
constexpr int kLuckProduct = 1;
constexpr int kMaxSignDays = 14;

std::string HasKey(int id) {
    return "product_i_has_" + std::to_string(id);
}
} // namespace

std::unique_ptr<ProductRewardCtrl>& ProductRewardCtrl::Holder() {
    static std::unique_ptr<ProductRewardCtrl> holder;
    return holder;
}

void ProductRewardCtrl::Init() {
    // The new instance loads its tables before it replaces the old one, so a table error thrown
    // here leaves the previous instance in place.
    auto ctrl = std::make_unique<ProductRewardCtrl>();
    ctrl->InitJson();
    Holder() = std::move(ctrl);
    sInstance = Holder().get();
    engine::Debug::Log("InitJson");
    // RefreshDay stores the sign day plus one, so with ordinary sign days a 0 here means it has
    // never run.
    if (PlayerPrefs::GetInt(kActiveDay, 0) == 0) sInstance->RefreshDay();
}

void ProductRewardCtrl::Reset() {
    // The plain pointer is cleared before the object is freed, so Instance() does not hand out a
    // dangling pointer.
    sInstance = nullptr;
    Holder().reset();
}

void ProductRewardCtrl::InitJson() {
    InitProductJson();
    InitWeightJson("Tamarind_ProductSpin", spinWeightList);
    InitWeightJson("Tamarind_ProductLuck", luckWeightList);
    InitWeightJson("Tamarind_ProductGiftBox", giftWeightList);
    InitNameJson();
    InitRatioJson();
}

void ProductRewardCtrl::InitProductJson() {
    DataMgr::LoadRows("Tamarind_Product", productList);
}

void ProductRewardCtrl::InitWeightJson(const std::string& table, std::vector<CWeight>& list) {
    DataMgr::LoadRows(table, list);
}

void ProductRewardCtrl::InitNameJson() {
    nameList.clear();
    DataMgr::Json table = DataMgr::LoadTableJsonData("Tamarind_Name");
    for (size_t i = 0; i < table.size(); ++i) {
        try {
            nameList.push_back(DataMgr::GetString(table[i], "name"));
        } catch (const DataMgr::CellError& e) {
            // A bad row leaves no half-filled list behind, and the error is thrown again with the
            // table and row it came from.
            nameList.clear();
            throw DataMgr::TableError("Tamarind_Name", "row " + std::to_string(i) + ": " + e.what());
        }
    }
}

void ProductRewardCtrl::InitRatioJson() {
    productRatioDict.clear();
    std::vector<CProductRatio> rows;
    DataMgr::LoadRows("Tamarind_ProductRatio", rows);
    for (const auto& row : rows) {
        Log::print(row.productID);
        // When a product id is repeated, its last row wins.
        productRatioDict[row.productID] = row;
    }
}

void ProductRewardCtrl::InitSignJson() {
    DataMgr::LoadRows("Tamarind_ProductSign", signDataList);
}

void ProductRewardCtrl::RefreshDay() {
    PlayerPrefs::SetInt(kSpinCount, 7);
    // Derived from the sign day, not from the previous active day, so refreshing twice without
    // signing in gives no extra day. Sign day 3 gives active day 4, and IsCanSign then holds until
    // the sign day reaches 4.
    PlayerPrefs::SetInt(kActiveDay, engine::SaturatingAdd(PlayerPrefs::GetInt(kSignDay, 0), 1));
    PlayerPrefs::SetInt(kForceShow, 5);
}

bool ProductRewardCtrl::IsFreeSpin() const {
    // A full counter of 7 is the free spin, 6 down to 1 are video spins, and at 0 neither check
    // holds.
    return PlayerPrefs::GetInt(kSpinCount, 7) == 7;
}

bool ProductRewardCtrl::IsWatchADSpin() const {
    int count = PlayerPrefs::GetInt(kSpinCount, 7);
    return count >= 1 && count <= 6;
}

void ProductRewardCtrl::OnUseSpinCount() {
    PlayerPrefs::SetInt(kSpinCount,
                        std::max(0, engine::SaturatingAdd(PlayerPrefs::GetInt(kSpinCount, 2), -1)));
}

int ProductRewardCtrl::GetRandomIndex(const std::vector<int>& weights) {
    return core::ToolUnit::GetRandomIndex(weights);
}

std::vector<int> ProductRewardCtrl::WinnableWeights(const std::vector<CWeight>& list) const {
    std::vector<int> weights;
    weights.reserve(list.size());
    for (const auto& row : list)
        weights.push_back(IsProductCanUse(row.productID) ? row.weight : 0);
    // Products that cannot be won keep their place with weight 0, so an index drawn from this list
    // is also a row index of the table.
    return weights;
}

int ProductRewardCtrl::GetSpinResultID() const {
    return GetRandomIndex(WinnableWeights(spinWeightList));
}

std::pair<int, int> ProductRewardCtrl::GetLuckResultID() const {
    if (luckWeightList.empty()) {
        Log::E("ProductRewardCtrl: the luck table is empty");
        return {0, 0};
    }
    std::vector<int> weights = WinnableWeights(luckWeightList);
    int a = GetRandomIndex(weights);
    // Taking the first row out of the second draw keeps the two results on different rows: weights
    // 5, 0, 3 with a = 2 become 5, 0, 0, which leaves row 0.
    weights[a] = 0;
    int b = GetRandomIndex(weights);
    return {luckWeightList[a].productID, luckWeightList[b].productID};
}

bool ProductRewardCtrl::IsProductCanUse(int productID) const {
    Log::print(productID, "producid");
    // The luck slot has no progress of its own: it can be won while its own table still has enough
    // to offer. IsHasLuckAmount calls back into this method for each of those products.
    if (productID == kLuckProduct) return IsHasLuckAmount();
    auto it = productRatioDict.find(productID);
    if (it == productRatioDict.end()) return false;
    // The product is open until the collected pieces reach the last area's bound. With a bound of
    // 5, a stored 49 is 4.9 pieces and still open, and 50 is not.
    return it->second.areaList[2] > GetHasProductAmount(productID) / 10.0f;
}

bool ProductRewardCtrl::IsHasLuckAmount() const {
    int count = 0;
    for (const auto& row : luckWeightList) {
        // The luck slot inside its own table would ask itself forever; it never counts.
        if (row.productID == kLuckProduct) continue;
        if (row.weight > 0 && IsProductCanUse(row.productID)) ++count;
    }
    // GetLuckResultID draws two different rows, so fewer than two winnable rows cannot fill a luck
    // spin.
    return count >= 2;
}

bool ProductRewardCtrl::IsOpenProductReward() const {
    if (!core::PropCtrl::IsVersion1()) return false;
    for (int id = 2; id <= 8; ++id)
        if (IsProductCanUse(id)) return true;
    return false;
}

int ProductRewardCtrl::GetProductRewardAmount(int productID) const {
    auto it = productRatioDict.find(productID);
    if (it == productRatioDict.end()) return 0;
    float h = GetHasProductAmount(productID) / 10.0f;
    Log::print("productID", productID, h);
    for (int i = 0; i < 3; ++i) {
        // The first bound above the collected pieces picks the area, and a value equal to a bound
        // belongs to the next one. With bounds 1, 3 and 5, 2.5 pieces fall in the second area and
        // 3 in the third.
        if (h < it->second.areaList[i]) {
            int r = engine::Random::Range(0, 100);
            return r <= it->second.ratioList[i] ? 10 : 1;
        }
    }
    return 0;
}

int ProductRewardCtrl::GetHasProductAmount(int productID) const {
    return PlayerPrefs::GetInt(HasKey(productID), 0);
}

void ProductRewardCtrl::AddsProductAmount(int productID, int amount) {
    // The amount is in tenths, and it is added without a cap at the product's maximum.
    PlayerPrefs::SetInt(HasKey(productID), GetHasProductAmount(productID) + amount);
}

const CProduct* ProductRewardCtrl::GetProduct(int productID) const {
    if (productID < 1 || productID > static_cast<int>(productList.size())) return nullptr;
    // The id is used as a position counted from 1 and is not compared with CProduct::ID, so the
    // table rows must stay in id order without gaps.
    return &productList[productID - 1];
}

int ProductRewardCtrl::GetMaxProductAmount(int productID) const {
    const CProduct* product = GetProduct(productID);
    return product ? product->maxAmount : 0;
}

void ProductRewardCtrl::OnConsumeProductCount(int productID) {
    if (const CProduct* product = GetProduct(productID))
        product->ConsumeCount();
    else
        Log::E("ProductRewardCtrl: no product", productID);
}

std::string ProductRewardCtrl::GetUserName() {
    std::string name = PlayerPrefs::GetString(kUserName, "");
    if (name.empty()) {
        int r1 = engine::Random::Range(0, 27);
        int r2 = engine::Random::Range(0, 27);
        int r3 = engine::Random::Range(0, 99);
        name = "user" + std::to_string(97 + r1) + std::to_string(97 + r2) + std::to_string(r3);
        // Storing the generated name keeps it the same on later calls. Saving an empty name
        // through SetUserName makes the next call generate a new one.
        PlayerPrefs::SetString(kUserName, name);
    }
    return name;
}

void ProductRewardCtrl::SetUserName(const std::string& name) {
    PlayerPrefs::SetString(kUserName, name);
}

int ProductRewardCtrl::GetSignDay() const {
    return PlayerPrefs::GetInt(kSignDay, 0);
}

bool ProductRewardCtrl::IsCanSign() const {
    int day = GetSignDay();
    return day < PlayerPrefs::GetInt(kActiveDay, 0) && day < kMaxSignDays;
}

namespace {
const engine::ProcessState::Registration kProcessState{engine::ProcessState::Stage::Game,
                                                       &ProductRewardCtrl::Reset};
} // namespace

} // namespace quokka::productreward
