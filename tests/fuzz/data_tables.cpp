// Every packaged data table, replaced in turn by the input and loaded by its own
// loader. A broken table must be refused with TableError, never anything worse.
#include <array>
#include <functional>
#include <utility>

#include "core/DataMgr.h"
#include "core/LogicCtrl.h"
#include "engine/store/PlayerPrefs.h"
#include "fuzz/FuzzSupport.h"
#include "productreward/ProductRewardCtrl.h"
#include "ui/LanguageCtrl.h"

using namespace quokka;
namespace fs = std::filesystem;
using core::DataMgr;

namespace {

using Loader = std::function<void()>;

// Built at the first loader call and kept for the whole run, so a later input loads over what
// earlier ones left in it.
core::LogicCtrl& Logic() {
    static core::LogicCtrl logic;
    return logic;
}
productreward::ProductRewardCtrl& Products() {
    static productreward::ProductRewardCtrl products;
    return products;
}

const std::array<std::pair<const char*, Loader>, 14>& Tables() {
    // The input's first byte, modulo 14, selects the entry: 16 gives index 2, Quokka_GetCash.
    // Reordering or adding entries changes which table a saved input reaches. The declared size
    // must match the entries, as a missing one would leave a null name and an empty loader.
    static const std::array<std::pair<const char*, Loader>, 14> tables{{
        {"Magnate_Windfall", [] { DataMgr::InitRewardPool(); }},
        {"Quokka_FreeStep", [] { Logic().InitFreeWeight(); }},
        {"Quokka_GetCash", [] { Logic().InitCashHelp(); }},
        {"Quokka_Language", [] { ui::LanguageCtrl::Init(); }},
        {"Quokka_Level", [] { Logic().InitLevelData(); }},
        {"Quokka_Rate", [] { Logic().InitHoleReward(); }},
        {"Quokka_Slot", [] { Logic().InitLHJWeight(); }},
        {"Tamarind_Name", [] { Products().InitNameJson(); }},
        {"Tamarind_Product", [] { Products().InitProductJson(); }},
        {"Tamarind_ProductGiftBox",
         [] { Products().InitWeightJson("Tamarind_ProductGiftBox", Products().giftWeightList); }},
        {"Tamarind_ProductLuck",
         [] { Products().InitWeightJson("Tamarind_ProductLuck", Products().luckWeightList); }},
        {"Tamarind_ProductRatio", [] { Products().InitRatioJson(); }},
        {"Tamarind_ProductSign", [] { Products().InitSignJson(); }},
        {"Tamarind_ProductSpin",
         [] { Products().InitWeightJson("Tamarind_ProductSpin", Products().spinWeightList); }},
    }};
    return tables;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& home = fuzz::Home();
    // Done once per process: the resource root has to point here before a loader runs, so that it
    // finds the file written below.
    static const fs::path root = [&] {
        fs::path r = home / "data";
        fs::create_directories(r / "JsonFile");
        engine::Resources::SetRoot(r.string());
        engine::PlayerPrefs::Open((home / "prefs.sqlite").string());
        return r;
    }();
    // Pick also moves data and size past the selector, so only the remaining bytes become the
    // table. An empty input selects entry 0 with an empty file.
    const auto& [name, load] = Tables()[fuzz::Pick(data, size) % Tables().size()];
    fs::path file = root / "JsonFile" / (std::string(name) + ".json");
    fuzz::WriteFile(file, fuzz::Text(data, size));
    try {
        // Any other exception leaves the function and ends the run as a failure.
        load();
    } catch (const DataMgr::TableError&) {
    }
    ui::LanguageCtrl::Reset();
    // The next input may select another table, and must not find this one still in place.
    fs::remove(file);
    return 0;
}
