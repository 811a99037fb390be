/*
 * Turns the two texts a run leaves, a JSON summary and a CSV series, into the fields of RunResult.
 * ParseSummary accepts several spellings for a figure: Number and Object try lists of dotted paths
 * through At, AsNumber reduces what is found to a double, and Take and State store it. A figure
 * that is not found leaves its field as it was and raises no error. Once the figures are read, the
 * JSON is trimmed and dumped into summary. ParseSeries works on its own and fails on a cell that
 * is not a number.
 */
#include "sim/RunResult.h"

#include <initializer_list>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/base/ParseNumber.h"

namespace quokka::sim {
using nlohmann::json;

namespace {
// A member by a dotted path, or nothing.
const json* At(const json& j, const std::string& path) {
    // Walks by pointer, so the result points into j and lives no longer than it. For
    // "earned.coins" the dot is at 6: the first key is "earned", pos becomes 7, and the second
    // pass finds no further dot and returns the value of "coins".
    const json* cur = &j;
    size_t pos = 0;
    while (true) {
        size_t dot = path.find('.', pos);
        std::string key = path.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
        // An array or plain value midway ends the search: "earned.cash" gives nothing when
        // "earned" is a number.
        if (!cur->is_object()) return nullptr;
        auto it = cur->find(key);
        if (it == cur->end()) return nullptr;
        cur = &*it;
        if (dot == std::string::npos) return cur;
        pos = dot + 1;
    }
}

// Leaves out untouched when it returns false, so callers read it only after a true.
bool AsNumber(const json& v, double& out) {
    if (v.is_number()) {
        out = v.get<double>();
        return true;
    }
    if (v.is_boolean()) {
        out = v.get<bool>() ? 1 : 0;
        return true;
    }
    if (v.is_string()) {
        std::optional<double> d = engine::ParseNumber<double>(v.get_ref<const std::string&>());
        if (d) out = *d;
        return d.has_value();
    }
    if (v.is_object()) {
        // The first of these keys that exists decides, even if its value is no number: {"count":
        // null, "n": 4} gives false. The contains test is needed because operator[] on a const
        // object requires an existing key.
        for (const char* k : {"count", "n", "hits", "value"})
            if (v.contains(k)) return AsNumber(v[k], out);
    }
    return false;
}

// The first of the paths that holds a number, looked up at the top and in "counts".
bool Number(const json& j, std::initializer_list<const char*> paths, double& out) {
    // The prefixes form the outer loop, so every spelling at the top level is tried before one
    // under "counts.": a top-level "fever" wins over "counts.feverModes". A value that does not
    // convert does not stop the search.
    for (const char* prefix : {"", "counts.", "count.", "totals."})
        for (const char* p : paths)
            if (const json* v = At(j, std::string(prefix) + p); v && AsNumber(*v, out)) return true;
    return false;
}

template <class T> void Take(const json& j, std::initializer_list<const char*> paths, T& field) {
    // Holds a value only once Number succeeds. An integer field drops the fraction, 2.9 becoming
    // 2.
    double v;
    if (Number(j, paths, v)) field = static_cast<T>(v);
}

// Searches in the same order as Number, without "totals.", and passes over values that are not
// objects. So a name such as "videos" may hold either a breakdown or a bare count.
const json* Object(const json& j, std::initializer_list<const char*> paths) {
    for (const char* prefix : {"", "counts.", "count."})
        for (const char* p : paths)
            if (const json* v = At(j, std::string(prefix) + p); v && v->is_object()) return v;
    return nullptr;
}

std::optional<PlayerState> State(const json& j, std::initializer_list<const char*> names) {
    const json* s = Object(j, names);
    if (!s) return std::nullopt;
    PlayerState st;
    double v;
    // Tells an object with no known figure, which gives nullopt, from one whose figures are all
    // zero, which gives a state.
    bool any = false;
    auto get = [&](std::initializer_list<const char*> keys, auto& field) {
        if (Number(*s, keys, v)) {
            field = static_cast<std::remove_reference_t<decltype(field)>>(v);
            any = true;
        }
    };
    get({"coins", "coin"}, st.coins);
    get({"cash"}, st.cash);
    get({"balls", "steps"}, st.balls);
    get({"chances", "slotChances", "lhjChances"}, st.chances);
    get({"gauge", "windfall", "windfallGauge"}, st.gauge);
    get({"level", "userLevel"}, st.level);
    get({"login_days", "loginDays"}, st.loginDays);
    if (!any) return std::nullopt;
    return st;
}

// Maps an object of numbered keys (or of entries carrying an "id") to counts.
template <class Map> void IdCounts(const json& obj, Map& out, const char* idKey = "id") {
    // Adds instead of assigning, so entries with one id are summed: {"3": 5, "x": {"id": 3,
    // "count": 2}} leaves 7 under 3.
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        std::optional<long> key = engine::ParseNumber<long>(it.key());
        long id = key.value_or(0);
        bool numbered = key.has_value();
        if (!numbered && it.value().is_object() && it.value().contains(idKey)) {
            double d;
            if (!AsNumber(it.value()[idKey], d)) continue;
            id = static_cast<long>(d);
            numbered = true;
        }
        double n;
        // An object entry supplies its count through the keys AsNumber knows; one with an id but
        // no such count is passed over.
        if (numbered && AsNumber(it.value(), n)) out[static_cast<int>(id)] += static_cast<int>(n);
    }
}

// Figures of the machine's speed differ from run to run; the stored summary leaves them out.
void StripSpeed(json& j) {
    if (j.is_object()) {
        for (const char* k :
             {"framesPerSecond", "wallSeconds", "wall_seconds", "frames_per_second", "cpu_seconds"})
            j.erase(k);
        for (auto& [k, v] : j.items())
            StripSpeed(v);
    } else if (j.is_array()) {
        for (auto& v : j)
            StripSpeed(v);
    }
}
} // namespace

// Adds to the maps and to capsHit without clearing them, so it expects a fresh RunResult.
bool RunResult::ParseSummary(const std::string& text, std::string& error) {
    // With exceptions turned off, malformed text comes back as a discarded value instead of
    // throwing.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "the run's summary is not a JSON object";
        return false;
    }
    start = State(j, {"start", "startState", "begin"});
    end = State(j, {"end", "endState", "finish"});
    Take(j, {"drops", "dropped", "ballsDropped", "dropTaps"}, drops);
    // The order of names is a preference: the bare "coins" is read only when the two more specific
    // paths hold no number.
    Take(j, {"coinsEarned", "earned.coins", "coins"}, coinsEarned);
    Take(j, {"cashEarned", "earned.cash", "cash"}, cashEarned);
    Take(j, {"feverModes", "fevers", "fever"}, fevers);
    Take(j, {"regenerated_balls", "regeneratedBalls", "regenerated"}, regenerated);
    Take(j, {"tasks_claimed", "tasksClaimed", "tasks"}, tasks);
    Take(j, {"luckySpins", "lucky_spins"}, luckySpins);
    Take(j, {"no_ball_seconds", "noBallSeconds", "secondsWithoutBalls"}, noBallSeconds);
    Take(j, {"game_days_passed", "gameDaysPassed", "gameDays"}, gameDaysPassed);
    if (const json* v = Object(j, {"videos", "videosByKind"})) {
        videos = 0;
        for (auto it = v->begin(); it != v->end(); ++it) {
            double n;
            if (AsNumber(it.value(), n)) {
                videosByKind[it.key()] += static_cast<int>(n);
                videos += static_cast<int>(n);
            }
        }
        // A stated total replaces the sum, which has already counted it as one more entry:
        // {"free_step": 2, "chance": 3, "total": 5} sums to 10, then becomes 5.
        double total;
        if (Number(*v, {"total", "all"}, total)) videos = static_cast<int>(total);
    } else {
        Take(j, {"videosWatched", "videos", "rewardedVideos"}, videos);
        // Beside the total, what the run's videos were watched for.
        for (const char* kind : {"free_step", "chance", "other"}) {
            double n;
            // The temporary string lives until the condition has been evaluated, so the pointer in
            // the list stays valid while Number reads it.
            if (Number(j, {(std::string("videos_") + kind).c_str()}, n))
                videosByKind[kind] += static_cast<int>(n);
        }
    }
    if (const json* s = Object(j, {"slotSpins", "spinsByOutcome"})) IdCounts(*s, spins);
    if (const json* s = At(j, "slot_outcomes"); s && s->is_array()) {
        // Id and count sit side by side here: {"id": 4, "count": 2} adds 2 under 4. An outcome
        // with a count of 0 gets no entry in the map.
        for (auto& o : *s) {
            double id, n;
            if (o.is_object() && o.contains("id") && AsNumber(o["id"], id) && AsNumber(o, n) && n > 0)
                spins[static_cast<int>(id)] += static_cast<int>(n);
        }
    }
    if (const json* h = Object(j, {"holes", "balls", "ballsWent"})) {
        if (const json* r = Object(*h, {"holes_by_ratio", "byRatio", "ratios"})) {
            IdCounts(*r, holeHits, "ratio");
            // IdCounts reads the hits alone, so a second pass collects the coins. {"a": {"ratio":
            // 20, "count": 3, "coins": 60}} adds 3 to holeHits[20] and 60 to holeCoins[20].
            for (auto it = r->begin(); it != r->end(); ++it) {
                double c, own;
                if (!it.value().is_object() || !it.value().contains("coins") ||
                    !AsNumber(it.value()["coins"], c))
                    continue;
                // The ratio its hits are counted under: the key's, else the entry's own.
                std::optional<int> ratio = engine::ParseNumber<int>(it.key());
                if (!ratio && it.value().contains("ratio") && AsNumber(it.value()["ratio"], own))
                    ratio = static_cast<int>(own);
                if (ratio) holeCoins[*ratio] += static_cast<int64_t>(c);
            }
        }
        Take(*h, {"windfall_holes", "windfall", "windfallHoles"}, windfallHoles);
        Take(*h, {"basket"}, basket);
        Take(*h, {"catchAll", "catch_all", "rubbish"}, catchAll);
    } else if (const json* r = Object(j, {"holes_by_ratio", "holesByRatio"})) {
        IdCounts(*r, holeHits, "ratio");
    }
    // The first key present settles it, whatever its type, so a list given under two names is not
    // stored twice. In an object, a cap counts as hit when its value is true or above 0.
    for (const char* key : {"dailyCapsHit", "capsHit", "daily_caps_hit"}) {
        const json* c = At(j, key);
        if (!c) continue;
        if (c->is_array()) {
            for (auto& x : *c)
                if (x.is_string()) capsHit.push_back(x.get<std::string>());
        } else if (c->is_object()) {
            for (auto it = c->begin(); it != c->end(); ++it) {
                double n;
                if (AsNumber(it.value(), n) && n > 0) capsHit.push_back(it.key());
            }
        }
        break;
    }
    // Must follow the reading above, since the pointers used there lead into j, which is changed
    // from here on.
    StripSpeed(j);
    // The options are the sitting's own columns; their paths differ from one output directory to another.
    j.erase("options");
    // The default json type keeps object keys sorted, so the text does not depend on the order of
    // members in the input.
    summary = j.dump();
    return true;
}

bool RunResult::ParseSeries(const std::string& text, std::string& error) {
    series.clear();
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line)) return true; // an empty series
    std::vector<std::string> names;
    {
        std::stringstream hs(line);
        std::string cell;
        while (std::getline(hs, cell, ',')) {
            // Without this trim the last name of a CRLF header would keep its "\r" and match no
            // column below.
            while (!cell.empty() && (cell.back() == '\r' || cell.back() == ' '))
                cell.pop_back();
            names.push_back(cell);
        }
    }
    // Counts the header as row 1 and blank lines too, so the row in an error is the line number in
    // the text.
    int row = 1;
    while (std::getline(in, line)) {
        ++row;
        if (line.empty() || line == "\r") continue;
        std::stringstream ls(line);
        std::string cell;
        MinuteRow m;
        // Cells are matched by the header's names, so columns may come in any order. Cells beyond
        // the header are ignored, and a short row keeps zeros for the rest.
        for (size_t c = 0; std::getline(ls, cell, ','); ++c) {
            if (c >= names.size()) break;
            // Blanks and the line end of a CRLF file may pad a cell.
            std::optional<double> parsed = engine::ParseNumber<double>(cell, 10, engine::NumberText::Padded);
            // Checked before the name is looked at, so bad text fails the parse even in an unknown
            // column. Rows read before it stay in series.
            if (!parsed) {
                error = "series row " + std::to_string(row) + ": \"" + cell + "\" is not a number";
                return false;
            }
            double v = *parsed;
            const std::string& n = names[c];
            if (n == "minute")
                m.minute = static_cast<int>(v);
            else if (n == "coins")
                m.coins = v;
            else if (n == "cash")
                m.cash = v;
            else if (n == "balls")
                m.balls = static_cast<int>(v);
            else if (n == "chances")
                m.chances = static_cast<int>(v);
            else if (n == "gauge")
                m.gauge = static_cast<int>(v);
            else if (n == "fever")
                m.fever = static_cast<int>(v);
            else if (n == "drops")
                m.drops = static_cast<int>(v);
        }
        series.push_back(m);
    }
    return true;
}

} // namespace quokka::sim
