#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "productreward/CProduct.h"

namespace quokka::productreward {

// The rules of the lucky spin: product tables, wheel and luck draws, the pieces a
// win is worth, collected amounts and the daily spin counter.
class ProductRewardCtrl {
public:
    static inline ProductRewardCtrl* sInstance = nullptr;

    std::vector<CProduct> productList;
    std::vector<CWeight> spinWeightList;
    std::vector<CWeight> luckWeightList;
    std::vector<CWeight> giftWeightList;
    std::vector<CSignData> signDataList;
    std::vector<std::string> nameList;
    std::map<int, CProductRatio> productRatioDict;

    // Creates the instance, loads the tables and refreshes when the rules never were.
    static void Init();
    static ProductRewardCtrl* Instance() { return sInstance; }
    // Drops the instance (tests, restart).
    static void Reset();

    void InitJson();
    void InitProductJson();
    void InitWeightJson(const std::string& table, std::vector<CWeight>& list);
    void InitNameJson();
    void InitRatioJson();
    void InitSignJson();

    // The daily refresh: seven spins, one more active day, the forced-show count.
    void RefreshDay();
    bool IsFreeSpin() const;
    bool IsWatchADSpin() const;
    void OnUseSpinCount();

    // A wheel position (index into spinWeightList).
    int GetSpinResultID() const;
    // Two product ids of the luck spin, from different rows while two rows have weight.
    std::pair<int, int> GetLuckResultID() const;
    bool IsProductCanUse(int productID) const;
    bool IsHasLuckAmount() const;
    bool IsOpenProductReward() const;
    // Tenths of a piece a win adds: 10 or 1 by the product's area, 0 once complete.
    int GetProductRewardAmount(int productID) const;

    int GetHasProductAmount(int productID) const;
    void AddsProductAmount(int productID, int amount);
    int GetMaxProductAmount(int productID) const;
    void OnConsumeProductCount(int productID);

    std::string GetUserName();
    void SetUserName(const std::string& name);
    int GetSignDay() const;
    bool IsCanSign() const;

    // The product of id, or nullptr.
    const CProduct* GetProduct(int productID) const;

    static int GetRandomIndex(const std::vector<int>& weights);

private:
    static std::unique_ptr<ProductRewardCtrl>& Holder();
    std::vector<int> WinnableWeights(const std::vector<CWeight>& list) const;
};

} // namespace quokka::productreward
