/*
 * Decides when a simulated player sits down to play, from a JSON profile and a seed. Load finds
 * and reads the profile, FromJson checks it and fills in defaults, and Schedule then draws the
 * sittings from the checked values, relying on the ranges and the sorted, non-empty hours that
 * FromJson leaves. The random numbers come from a generator with no shared state, so the same seed
 * and profile repeat the same plan. The date functions convert between text and seconds and stand
 * apart from this.
 */
#include "sim/Profile.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/base/DateTime.h"
#include "engine/base/JsonReader.h"

namespace quokka::sim {
namespace fs = std::filesystem;

uint64_t SplitMix::Next() {
    uint64_t z = (mState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// An empty or single-value range returns without drawing, so a fixed number of sittings uses up no
// random number.
int SplitMix::Int(int lo, int hi) {
    if (hi <= lo) return lo;
    return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1));
}

uint64_t PlayerSeed(uint64_t studySeed, int player) {
    // The index is spread by an odd constant, which gives different players different states. The
    // + 1 keeps player 0 from starting at the bare study seed.
    SplitMix m(studySeed ^ (0xA24BAED4963EE407ull * (static_cast<uint64_t>(player) + 1)));
    m.Next();
    return m.Next() >> 1; // runs take the seed as a signed-safe number
}

uint64_t SessionSeed(uint64_t playerSeed, int sessionNumber) {
    SplitMix m(playerSeed + 0x632BE59BD9B4E019ull * (static_cast<uint64_t>(sessionNumber) + 1));
    return m.Next() >> 1;
}

namespace {
// A missing key succeeds and leaves lo and hi alone, so the caller's values act as the defaults. A
// single number sets both ends: 4 means 4 to 4.
bool Range(const nlohmann::json& j, const char* key, double& lo, double& hi, std::string& error) {
    if (!j.contains(key)) return true;
    const auto& v = j[key];
    if (v.is_number()) {
        lo = hi = v.get<double>();
        return true;
    }
    if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number() &&
        v[0].get<double>() <= v[1].get<double>()) {
        lo = v[0].get<double>();
        hi = v[1].get<double>();
        return true;
    }
    error = fmt::format("profile: \"{}\" must be a number or [low, high]", key);
    return false;
}

// Letters to change, add or drop to turn a into b, ignoring case.
size_t Distance(const std::string& a, const std::string& b) {
    // One row of the edit-distance table is enough: row[j] still holds the value from the previous
    // letter of a until it is overwritten, and diag keeps the one to its left. "hour" against
    // "hours" gives 1.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (same ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

// A key the profile does not know would be ignored and its default played: refused instead.
bool KnownKeys(const nlohmann::json& j, std::string& error) {
    static const char* const kKeys[] = {"name",  "description",   "sessionsPerDay", "sessionMinutes",
                                        "hours", "jitterMinutes", "player"};
    for (auto& [key, v] : j.items()) {
        const char* best = nullptr;
        size_t bestDistance = 3; // further than two edits is not a typo
        for (const char* k : kKeys) {
            const size_t d = Distance(key, k);
            if (d < bestDistance) best = k, bestDistance = d;
        }
        // The distance ignores case but the key must match exactly, so "Hours" has distance 0 and
        // is still refused, with "hours" as the suggestion.
        if (bestDistance == 0 && key == best) continue;
        error = fmt::format("profile: unknown key \"{}\"", key);
        if (best) error += fmt::format(" (did you mean \"{}\"?)", best);
        return false;
    }
    return true;
}
} // namespace

bool Profile::FromJson(const nlohmann::json& j, Profile& p, std::string& error) {
    if (!j.is_object()) {
        error = "profile: not a JSON object";
        return false;
    }
    if (!KnownKeys(j, error)) return false;
    if (j.contains("name") && !j["name"].is_string()) {
        error = "profile: \"name\" must be a string";
        return false;
    }
    if (j.contains("jitterMinutes") &&
        (!j["jitterMinutes"].is_number() || j["jitterMinutes"].get<double>() < 0)) {
        error = "profile: \"jitterMinutes\" must be a number of minutes, 0 or more";
        return false;
    }
    // The checks above leave p as it was; a failure below leaves it partly filled, so p is usable
    // only when the result is true.
    p = Profile{};
    p.name = j.value("name", std::string("custom"));
    double lo = 3, hi = 3;
    if (!Range(j, "sessionsPerDay", lo, hi, error)) return false;
    // Fractions are cut off: [1.5, 3.9] becomes 1 to 3 sittings.
    p.sessionsMin = static_cast<int>(lo);
    p.sessionsMax = static_cast<int>(hi);
    if (!Range(j, "sessionMinutes", p.minutesMin, p.minutesMax, error)) return false;
    // Range has already ensured low <= high, so testing the outer ends covers both values.
    if (p.sessionsMin < 0 || p.sessionsMax > 48 || p.minutesMin <= 0 || p.minutesMax > 24 * 60) {
        error = "profile: sessionsPerDay must lie in 0..48 and sessionMinutes in (0, 1440]";
        return false;
    }
    if (j.contains("hours")) {
        if (!j["hours"].is_array()) {
            error = "profile: \"hours\" must be a list of hours of the day";
            return false;
        }
        for (auto& h : j["hours"]) {
            if (!h.is_number() || h.get<double>() < 0 || h.get<double>() >= 24) {
                error = "profile: every hour must be a number from 0 to below 24";
                return false;
            }
            p.hours.push_back(h.get<double>());
        }
    }
    // Schedule takes the front and back of this list as the earliest and latest hour, so it must
    // be neither empty nor unsorted.
    if (p.hours.empty()) p.hours = {8, 13, 20};
    std::sort(p.hours.begin(), p.hours.end());
    p.jitterMinutes = j.value("jitterMinutes", 0.0);
    if (j.contains("player")) {
        if (!j["player"].is_object()) {
            error = "profile: \"player\" must be an object";
            return false;
        }
        p.player = j["player"];
    }
    return true;
}

bool Profile::Load(const std::string& nameOrFile, const std::string& dataDir, Profile& out,
                   std::string& error) {
    fs::path file = nameOrFile;
    // "casual" is a name; "casual.json" and "my/casual" are paths and are used as given.
    bool isName = nameOrFile.find('/') == std::string::npos && file.extension() != ".json";
    if (isName) file = fs::path(dataDir) / "sim" / (nameOrFile + ".json");
    // Read as every outside JSON is: a regular file, not a link, bounded in size and nesting.
    nlohmann::json j;
    bool missing = false;
    if (!engine::JsonReader::ReadFile(file.string(), engine::JsonKind::Profile, j, error,
                                      engine::Links::Refuse, &missing)) {
        if (missing && isName)
            error = fmt::format("no profile \"{}\" ({} not found)", nameOrFile, file.string());
        error = "profile: " + error;
        return false;
    }
    if (!FromJson(j, out, error)) {
        error = file.string() + ": " + error;
        return false;
    }
    // FromJson has set "custom" by now; the file's own name tells profiles apart better.
    if (!j.contains("name")) out.name = file.stem().string();
    return true;
}

std::vector<PlannedSession> Profile::Schedule(uint64_t playerSeed, int days) const {
    std::vector<PlannedSession> all;
    SplitMix rng(playerSeed ^ 0x5CEDu);
    constexpr int64_t kDay = 86400;
    constexpr int64_t kPause = 5 * 60; // a sitting starts at least five minutes after the last one
    // Set back by one pause so that the first sitting may start at second 0.
    int64_t lastEnd = -kPause;
    for (int day = 0; day < days; ++day) {
        int n = rng.Int(sessionsMin, sessionsMax);
        std::vector<double> chosen = hours;
        // A random choice of n of the preferred hours; more sittings than hours fill in between.
        for (size_t i = chosen.size(); i > 1; --i)
            std::swap(chosen[i - 1], chosen[static_cast<size_t>(rng.Int(0, static_cast<int>(i) - 1))]);
        while (static_cast<int>(chosen.size()) < n)
            chosen.push_back(rng.Uniform(hours.front(), hours.back()));
        // With hours {8, 13, 20} and n = 2, two of the shuffled hours stay; with n = 5, all three
        // stay and two random times between 8 and 20 join them. Sorting afterwards puts the
        // sittings in time order, which the lastEnd rule below builds on.
        chosen.resize(static_cast<size_t>(n));
        std::sort(chosen.begin(), chosen.end());
        int index = 0;
        for (double hour : chosen) {
            int seconds = static_cast<int>(std::lround(rng.Uniform(minutesMin, minutesMax) * 60));
            double jitter = rng.Uniform(-jitterMinutes, jitterMinutes) * 60;
            int64_t start = day * kDay + static_cast<int64_t>(std::lround(hour * 3600 + jitter));
            // Jitter may pull a start before midnight or into the previous sitting; the latest of
            // the three wins. After a sitting from 28800 to 29400, one drawn for 29160 moves to
            // 29700. lastEnd carries over from day to day, so the pause also holds across
            // midnight.
            start = std::max({start, day * kDay, lastEnd + kPause});
            // A dropped sitting takes no index, so the day's indexes stay without gaps. Its length
            // and jitter are drawn already, so dropping it does not shift the random numbers of
            // later ones.
            if (start + seconds > (day + 1) * kDay) continue; // no time left today
            all.push_back({day, index++, start, seconds});
            lastEnd = start + seconds;
        }
    }
    return all;
}

bool ParseDate(const std::string& text, int64_t& seconds) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    // Three fields are a date alone, five a time without seconds, six a full time. Four, an hour
    // without minutes, is refused, as is text that does not start with a date.
    if (n != 3 && n < 5) return false;
    if (y < 1970 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 ||
        mi > 59 || s < 0 || s > 59)
        return false;
    const engine::DateTime at = engine::DateTime::FromParts(y, mo, d, h, mi, s);
    if (at.Month() != mo || at.Day() != d) return false; // 31 February
    seconds = (at.Ticks() - engine::kUnixEpochTicks) / engine::kTicksPerSecond;
    return true;
}

std::string FormatDate(int64_t seconds) {
    const engine::DateTime at(engine::kUnixEpochTicks + seconds * engine::kTicksPerSecond);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", at.Year(), at.Month(), at.Day(), at.Hour(),
                       at.Minute(), at.Second());
}

} // namespace quokka::sim
