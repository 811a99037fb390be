/*
 * Holds the one set of economy constants the program plays with and fills it from an optional JSON
 * file. Load puts the defaults in place, reads the file and passes it to FromJson, which checks
 * each key through Number or Triple; only a fully valid result replaces the current set. Get hands
 * out a reference to that same object, so a reference taken earlier sees the values of a later
 * Load.
 */
#include "core/Tuning.h"

#include <cstdlib>

#include "core/DataMgr.h"
#include "engine/base/JsonReader.h"

namespace quokka::core {

namespace {
Tuning& Current() {
    static Tuning t;
    return t;
}

// Writes out only on success. For an integer T even 50.0 is refused, since JSON parses it as a
// floating-point number.
template <class T>
bool Number(const nlohmann::json& v, const std::string& key, T lo, T hi, T& out, std::string& error) {
    if (!v.is_number() || (std::is_integral_v<T> && !v.is_number_integer())) {
        error = "\"" + key + "\" must be " + (std::is_integral_v<T> ? "a whole number" : "a number");
        return false;
    }
    // Compared as a double before narrowing: 3000000000 does not fit an int, so converting first
    // could turn it into a value that passes.
    const double x = v.get<double>();
    if (x < static_cast<double>(lo) || x > static_cast<double>(hi)) {
        error = "\"" + key + "\" must lie in " + std::to_string(lo) + ".." + std::to_string(hi);
        return false;
    }
    out = v.get<T>();
    return true;
}

bool Triple(const nlohmann::json& v, const std::string& key, std::array<int, 3>& out, std::string& error) {
    if (!v.is_array() || v.size() != 3) {
        error = "\"" + key + "\" must be a list of three whole numbers";
        return false;
    }
    // Filled aside, so a bad third element does not leave out half changed.
    std::array<int, 3> r{};
    for (size_t i = 0; i < 3; ++i)
        if (!Number(v[i], key, 0, 100000, r[i], error)) return false;
    out = r;
    return true;
}
} // namespace

const Tuning& Tuning::Get() {
    return Current();
}

bool Tuning::FromJson(const nlohmann::json& j, Tuning& t, std::string& error) {
    if (!j.is_object()) {
        error = "not a JSON object of named constants";
        return false;
    }
    // Starts from the defaults, not from the caller's t: a key the file omits gets its default,
    // whatever t held before. On failure t stays untouched.
    Tuning r;
    for (auto& [key, v] : j.items()) {
        bool ok = true;
        if (key == "slotCashPops")
            ok = Triple(v, key, r.slotCashPops, error);
        else if (key == "slotCoinPops")
            ok = Triple(v, key, r.slotCoinPops, error);
        else if (key == "cashTarget")
            ok = Number(v, key, 0.01f, 1e6f, r.cashTarget, error);
        else if (key == "coinTarget")
            ok = Number(v, key, 1, 2000000000, r.coinTarget, error);
        else if (key == "dailyFreeStepVideos")
            ok = Number(v, key, 0, 100000, r.dailyFreeStepVideos, error);
        else if (key == "ballRegenSeconds")
            ok = Number(v, key, 1, 86400, r.ballRegenSeconds, error);
        else if (key == "ballCap")
            ok = Number(v, key, 0, 100000, r.ballCap, error);
        else if (key == "feverSeconds")
            ok = Number(v, key, 0.1f, 3600.0f, r.feverSeconds, error);
        else {
            // Refused rather than ignored, so a misspelt key cannot pass for a setting that took
            // effect.
            error = "unknown key \"" + key + "\"";
            ok = false;
        }
        if (!ok) return false;
    }
    t = r;
    return true;
}

nlohmann::json Tuning::ToJson() const {
    // Each inner pair starts with a string, so the library builds an object. The names must match
    // those in FromJson, which would refuse a renamed key as unknown.
    return {{"slotCashPops", slotCashPops},
            {"slotCoinPops", slotCoinPops},
            {"cashTarget", cashTarget},
            {"coinTarget", coinTarget},
            {"dailyFreeStepVideos", dailyFreeStepVideos},
            {"ballRegenSeconds", ballRegenSeconds},
            {"ballCap", ballCap},
            {"feverSeconds", feverSeconds}};
}

void Tuning::Load() {
    // Reset first, so values from an earlier Load do not survive when the variable is now unset or
    // the file makes this throw.
    Current() = Tuning{};
    const char* path = std::getenv("QUOKKA_TUNING");
    // An empty variable counts as unset.
    if (!path || !*path) return;
    // Read as every outside JSON is: a regular file, not a link, bounded in size and nesting.
    nlohmann::json j;
    std::string error;
    if (!engine::JsonReader::ReadFile(path, engine::JsonKind::Config, j, error))
        throw DataMgr::TableError("tuning", error);
    Tuning t;
    if (!FromJson(j, t, error)) throw DataMgr::TableError("tuning", std::string(path) + ": " + error);
    Current() = t;
}

} // namespace quokka::core
