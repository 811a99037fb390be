/*
 * Keeps the player's day-by-day progress in static fields backed by PlayerPrefs and decides when a
 * game day begins. Start-up runs from InitData through InitLogin: the pool counters are loaded,
 * then CheckRefreshDay loads the dates and either begins a day or resumes the current one. Payment
 * results arrive later through GetRewardID and AddErrorRewardID, keyed by a 1-based pool number
 * that also ends the stored key. Success counts live both in memory and in storage, while error
 * words are read from storage on each use.
 */
#include "core/PropCtrl.h"

#include <algorithm>

#include "core/CRewardPool.h"
#include "core/DataMgr.h"
#include "core/GameMain.h"
#include "core/LogicCtrl.h"
#include "engine/base/Clock.h"
#include "engine/base/ParseNumber.h"
#include "engine/base/ProcessState.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/Log.h"
#include "productreward/ProductRewardCtrl.h"

namespace quokka::core {

int PropCtrl::s_LoginDays = 0;
int PropCtrl::s_RatingShowCount = 0;
engine::DateTime PropCtrl::s_LastRewardTime{};
int64_t PropCtrl::s_LoginTime = 0;
bool PropCtrl::s_SecondDay = false;
std::vector<int> PropCtrl::s_ActiveRewardPool;
std::vector<int> PropCtrl::s_TodayRewardPoolCount;
std::vector<int> PropCtrl::s_LifeRewardPoolCount;
int PropCtrl::s_Version = 2;

using engine::DateTime;
using engine::PlayerPrefs;
using foundation::Log;

namespace {

std::string Key(const char* prefix, int id) {
    return prefix + std::to_string(id);
}

// The last moment of the year 9999, the end of the calendar a stored date may name.
constexpr int64_t kMaxDateTicks = 3'155'378'975'999'999'999;

// A stored tick count; an unreadable one, or one outside the calendar, counts as 0 (a new
// day) and is logged. A damaged value far in the future would otherwise hold the day forever.
DateTime LoadTicks(const std::string& key) {
    // A missing key reads as "0", so on a fresh install the day check finds ages elapsed and
    // begins the first day.
    std::string text = PlayerPrefs::GetString(key, "0");
    auto t = DateTime::ParseTicks(text, DateTime::Kind::Local);
    if (t && t->Ticks() >= 0 && t->Ticks() <= kMaxDateTicks) return *t;
    Log::W("PropCtrl: stored", key, "is not a tick count:", text);
    return DateTime(0, DateTime::Kind::Local);
}

std::string ShortDateTime(const DateTime& t) {
    return t.ToShortDateString() + " " + t.ToShortTimeString();
}

// A true answer has a side effect: the day's start has already moved to now and been stored, so
// asking again at once gives false. The day counts from now, not from the old start plus 22 hours,
// so three days away begin one new day, not three.
bool IsNewDayAt(const DateTime& now) {
    double elapsed = (now - PropCtrl::s_LastRewardTime).TotalSeconds();
    // At 79,199 seconds the old day still runs; at 79,200 a new one begins. A clock reading before
    // the stored start gives a negative value and also stays in the old day.
    if (elapsed < PropCtrl::kGameDaySeconds) {
        Log::printc("not Windfall new Day");
        return false;
    }
    Log::printc("Windfall new Day");
    PropCtrl::s_LastRewardTime = now;
    PlayerPrefs::SetString("last_reward_Time", std::to_string(now.Ticks()));
    return true;
}

// Reset leaves both vectors empty, and indexing them then would run out of bounds, so they are
// reloaded from storage first.
void EnsureCounters() {
    if (PropCtrl::s_TodayRewardPoolCount.size() != PropCtrl::REWARD_MAX_AMOUNT ||
        PropCtrl::s_LifeRewardPoolCount.size() != PropCtrl::REWARD_MAX_AMOUNT)
        PropCtrl::InitRewardData();
}

} // namespace

void PropCtrl::InitData() {
    // Decided once, and before InitLogin, because the day check there raises login_days. A player
    // with at least one stored login day but no version becomes version 1; a fresh install gets
    // s_Version.
    if (PlayerPrefs::GetInt("game_version", 0) == 0)
        PlayerPrefs::SetInt("game_version", PlayerPrefs::GetInt("login_days", 0) >= 1 ? 1 : s_Version);
    InitLogin();
}

void PropCtrl::InitLogin() {
    InitRewardData();
    CheckRefreshDay();
}

void PropCtrl::InitRewardData() {
    s_TodayRewardPoolCount.clear();
    s_LifeRewardPoolCount.clear();
    // Pool id sits at index id - 1, the mapping GetRewardID relies on.
    for (int id = 1; id <= REWARD_MAX_AMOUNT; ++id) {
        s_TodayRewardPoolCount.push_back(PlayerPrefs::GetInt(Key(todayStr, id), 0));
        s_LifeRewardPoolCount.push_back(PlayerPrefs::GetInt(Key(lifeStr, id), 0));
    }
}

void PropCtrl::CheckRefreshDay() {
    // The time of the previous check: the stored value is replaced only at the end of this method.
    s_LoginTime = LoadTicks("last_loginTime").Ticks();
    s_LoginDays = PlayerPrefs::GetInt("login_days", 0);
    // Must be loaded before IsNewDayAt, which measures from this field.
    s_LastRewardTime = LoadTicks("last_reward_Time");
    s_ActiveRewardPool = GetList("s_ActiveRewardPool");
    s_SecondDay = false;

    // One reading serves the comparison, the day of the year and the stored times, so they cannot
    // disagree.
    DateTime now = engine::SecureClock::Now();
    Log::printc("time now = ", ShortDateTime(now));
    Log::printc("reward time now = ", ShortDateTime(s_LastRewardTime));

    if (IsNewDayAt(now)) {
        // Raised before ActiveRewardPool, which compares it with each pool's m_ActiveDay: a fresh
        // install goes from 0 to 1, so pools of day 1 open in this same pass.
        s_LoginDays += 1;
        s_RatingShowCount = 0;
        PlayerPrefs::SetInt("login_days", s_LoginDays);
        PlayerPrefs::SetInt("rating_show_count", s_RatingShowCount);
        PlayerPrefs::SetInt("today_win_count", 0);
        if (s_LoginDays > 1) PlayerPrefs::SetInt("auto_show_task", 1);
        ActiveRewardPool();
        ClearTodayRewardPool();
        if (s_LoginDays == 1)
            PlayerPrefs::SetInt("first_dayofyear", now.DayOfYear());
        else if (s_LoginDays == 2)
            s_SecondDay = now.DayOfYear() - PlayerPrefs::GetInt("first_dayofyear", 0) <= 1;
        if (GameMain* main = GameMain::Instance()) main->LogSecondDay();
        if (LogicCtrl::sInstance)
            LogicCtrl::sInstance->RefreshDay();
        else
            Log::W("PropCtrl: new day before LogicCtrl exists; its daily counters stay");
        if (auto* products = productreward::ProductRewardCtrl::Instance())
            products->RefreshDay();
        else
            Log::W("PropCtrl: new day before ProductRewardCtrl exists; its daily counters stay");
    } else {
        s_RatingShowCount = PlayerPrefs::GetInt("rating_show_count", 0);
        // Run on a continuing day too, so that a table row whose day has come but which the stored
        // list lacks is still opened.
        ActiveRewardPool();
    }
    PlayerPrefs::SetString("last_loginTime", std::to_string(now.Ticks()));
    // One Save covers the writes of both branches, including those made by IsNewDayAt,
    // ActiveRewardPool and ClearTodayRewardPool.
    PlayerPrefs::Save();
}

bool PropCtrl::IsNewDay() {
    return IsNewDayAt(engine::SecureClock::Now());
}

int PropCtrl::GetRewardLeftTime() {
    // The cast drops fractions: 79,000.5 seconds into the day, 199.5 are left and 199 is returned.
    double left = (s_LastRewardTime.AddSeconds(kGameDaySeconds) - engine::SecureClock::Now()).TotalSeconds();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool PropCtrl::IsVersion1() {
    // With no version stored, the default of 1 makes this true, so InitData has to run first for a
    // new player to count as version 2.
    return PlayerPrefs::GetInt("game_version", 1) < 2;
}

void PropCtrl::OnShowRatingPanel() {
    s_RatingShowCount += 1;
    PlayerPrefs::SetInt("rating_show_count", s_RatingShowCount);
    PlayerPrefs::Save();
}

void PropCtrl::AddPlayAdCounts() {
    int n = PlayerPrefs::GetInt("ad_play_counts", 0);
    PlayerPrefs::SetInt("ad_play_counts", n + 1);
    PlayerPrefs::Save();
    // n is the count before this ad, so 44 means the 45th ad and 14 the 15th, the latter reported
    // only on the first login day. Testing for equality sends each report as the count passes that
    // number, not on every later ad.
    if (n == 44)
        GameMain::Upload103("knife_ad_45", "", "", "");
    else if (n == 14 && s_LoginDays == 1)
        GameMain::Upload103("knife_ad_15", "", "", "");
}

// Only adds to the list: a pool stays active once listed, and the search keeps repeated calls from
// listing it twice. Entries are table positions counted from 1, so reordering the table would
// change which pools a stored list means.
void PropCtrl::ActiveRewardPool() {
    const auto& pools = DataMgr::s_RewardPoolList;
    for (size_t i = 0; i < pools.size(); ++i) {
        int position = static_cast<int>(i) + 1;
        if (s_LoginDays >= pools[i].m_ActiveDay &&
            std::find(s_ActiveRewardPool.begin(), s_ActiveRewardPool.end(), position) ==
                s_ActiveRewardPool.end()) {
            Log::printc("active pool", position);
            s_ActiveRewardPool.push_back(position);
        }
    }
    SaveList("s_ActiveRewardPool", s_ActiveRewardPool);
}

void PropCtrl::ClearTodayRewardPool() {
    s_TodayRewardPoolCount.clear();
    for (int id = 1; id <= REWARD_MAX_AMOUNT; ++id) {
        PlayerPrefs::SetInt(Key(todayStr, id), 0);
        s_TodayRewardPoolCount.push_back(0);
        // Runs for each pool, so a pool blocked by today's failures gets a fresh chance with the
        // new day.
        ClearRewardErrorAmount(id);
    }
}

void PropCtrl::ClearRewardErrorAmount(int rewardID) {
    std::string key = Key(errorStr, rewardID);
    // Integer division drops the lower four digits, the running failure count, and keeps the
    // ten-thousands: 20007 becomes 20000.
    PlayerPrefs::SetInt(key, PlayerPrefs::GetInt(key, 0) / 10000 * 10000);
}

void PropCtrl::GetRewardID(int rewardID) {
    if (!ValidID(rewardID)) {
        Log::W("PropCtrl: no counters for pool", rewardID);
        return;
    }
    // Covers a payment that arrives before InitRewardData has filled the vectors.
    EnsureCounters();
    size_t at = static_cast<size_t>(rewardID - 1);
    s_TodayRewardPoolCount[at] += 1;
    s_LifeRewardPoolCount[at] += 1;
    PlayerPrefs::SetInt(Key(todayStr, rewardID), s_TodayRewardPoolCount[at]);
    PlayerPrefs::SetInt(Key(lifeStr, rewardID), s_LifeRewardPoolCount[at]);
}

void PropCtrl::AddErrorRewardID(int rewardID) {
    if (!ValidID(rewardID)) return;
    std::string key = Key(errorStr, rewardID);
    int e = PlayerPrefs::GetInt(key, 0);
    // The last two digits count failures, and the step to 5 also adds 10000 to mark a bad day: 4
    // becomes 10005. After the daily clear leaves 10000, five more failures give 20005, and a
    // third such day 30005.
    e = (e + 1) % 100 == 5 ? e + 10001 : e + 1;
    PlayerPrefs::SetInt(key, e);
}

bool PropCtrl::IsRewardInErrorState(int rewardID) {
    int e = PlayerPrefs::GetInt(Key(errorStr, rewardID), 0);
    // True from the fifth failure of the day, or for good after three bad days: 30005 is cleared
    // to 30000, which still exceeds 29999.
    return e % 100 > 4 || e > 29999;
}

std::vector<int> PropCtrl::GetList(const std::string& key) {
    std::vector<int> list;
    std::string text = PlayerPrefs::GetString(key, "");
    size_t start = 0;
    // For "3;12;" the last pass starts at the text's end, finds an empty piece and stops. Empty
    // pieces are skipped without a warning, so an empty text gives an empty list.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::string_view piece(text.data() + start, end - start);
        if (!piece.empty()) {
            if (std::optional<int> value = engine::ParseNumber<int>(piece))
                list.push_back(*value);
            else
                Log::W("PropCtrl: skipped", std::string(piece), "in", key);
        }
        start = end + 1;
    }
    return list;
}

void PropCtrl::SaveList(const std::string& key, const std::vector<int>& list) {
    std::string text;
    for (int id : list)
        text += std::to_string(id) + ";";
    PlayerPrefs::SetString(key, text);
}

// Clears memory only; PlayerPrefs keeps its values, and a later InitData loads them again.
void PropCtrl::Reset() {
    s_LoginDays = 0;
    s_RatingShowCount = 0;
    s_LastRewardTime = DateTime{};
    s_LoginTime = 0;
    s_SecondDay = false;
    s_ActiveRewardPool.clear();
    s_TodayRewardPoolCount.clear();
    s_LifeRewardPoolCount.clear();
}

namespace {
const engine::ProcessState::Registration kProcessState{engine::ProcessState::Stage::Game, &PropCtrl::Reset};
} // namespace

} // namespace quokka::core
