#pragma once
#include <array>
#include <string>

#include <nlohmann/json.hpp>

namespace quokka::core {

// Named constants of the economy that a study may change: the file named by
// $QUOKKA_TUNING (a JSON object of some of these keys), else the values below. A file
// that is given but does not read, names an unknown key or holds a value out of range
// stops start-up like a broken table, so a study never plays defaults it did not ask for.
struct Tuning {
    std::array<int, 3> slotCashPops{30, 20, 10}; // cash balls popped by slot outcomes 2, 3, 4
    std::array<int, 3> slotCoinPops{50, 30, 20}; // coin balls popped by slot outcomes 5, 6, 7
    float cashTarget = 150;                      // dollars to cash out
    int coinTarget = 100000000;                  // coins to cash out
    int dailyFreeStepVideos = 50;                // free-step videos granted each game day
    int ballRegenSeconds = 60;                   // one ball comes back every this many seconds
    int ballCap = 50;                            // balls regenerate up to this count
    float feverSeconds = 20;                     // length of the fever mode

    static const Tuning& Get();
    // Reads $QUOKKA_TUNING again (defaults when unset); throws DataMgr::TableError on a bad file.
    static void Load();
    // Reads the keys of `j` over the defaults; false with the reason (the key named).
    static bool FromJson(const nlohmann::json& j, Tuning& out, std::string& error);
    // Every knob with its value, as a tuning file writes it.
    nlohmann::json ToJson() const;
};

} // namespace quokka::core
