/*
 * Turns tick counts into calendar dates and back, moves them between local time and UTC, and
 * formats them. The calendar getters and the date texts go through CivilOf, which splits the ticks
 * into whole days and those into year, month and day. Conversions ask the system's time zone rules
 * for the offset at a given moment, so summer time is taken into account. The current time comes
 * from Clock, which in turn uses the conversions here.
 */
#include "engine/base/DateTime.h"

#include <cstdio>
#include <ctime>

#include "engine/base/Clock.h"
#include "engine/base/ParseNumber.h"

namespace quokka::engine {
namespace {
constexpr int64_t kTicksPerDay = 86400 * kTicksPerSecond;

// Days since 1970-01-01 of a civil date, and back (H. Hinnant's algorithms).
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so the leap day falls at the end; January and February belong
    // to the year before.
    y -= m <= 2;
    // Rounds down for negative years too, which keeps yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. 2000-03-01 gives era 5 and doe 0, so 730485 - 719468 =
    // 11017.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil {
    int year;
    unsigned month, day;
};

// Day 0 becomes 719468: era 4, doe 135080, yoe 369, doy 306, mp 10, hence day 1 of month 1, and
// the year 1969 goes up to 1970.
constexpr Civil CivilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp + (mp < 10 ? 3 : -9);
    return {static_cast<int>(y + (m <= 2)), m, d};
}

Civil CivilOf(int64_t ticks) {
    // Division rounds toward zero, so ticks must not be negative. Tick 0 gives day -719162, which
    // is 0001-01-01.
    return CivilFromDays(ticks / kTicksPerDay - kUnixEpochTicks / kTicksPerDay);
}

// Positive east of Greenwich. The argument must be a UTC moment, since the offset can differ from
// one moment to another.
int64_t UtcOffsetTicks(int64_t utcTicks) {
    time_t t = static_cast<time_t>((utcTicks - kUnixEpochTicks) / kTicksPerSecond);
    std::tm tm{};
    localtime_r(&t, &tm);
    return static_cast<int64_t>(tm.tm_gmtoff) * kTicksPerSecond;
}
} // namespace

DateTime DateTime::FromParts(int year, int month, int day, int hour, int minute, int second, Kind kind) {
    int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    int64_t ticks = kUnixEpochTicks + days * kTicksPerDay +
                    (static_cast<int64_t>(hour) * 3600 + minute * 60 + second) * kTicksPerSecond;
    return DateTime(ticks, kind);
}

DateTime DateTime::FromUnixSeconds(double seconds, Kind kind) {
    return DateTime(kUnixEpochTicks + static_cast<int64_t>(seconds * kTicksPerSecond), kind);
}

DateTime DateTime::Now() {
    return Clock::LocalNow();
}
DateTime DateTime::UtcNow() {
    return Clock::UtcNow();
}

int DateTime::Year() const {
    return CivilOf(mTicks).year;
}
int DateTime::Month() const {
    return static_cast<int>(CivilOf(mTicks).month);
}
int DateTime::Day() const {
    return static_cast<int>(CivilOf(mTicks).day);
}
int DateTime::DayOfYear() const {
    Civil c = CivilOf(mTicks);
    // Both dates lie in the same year, so leap days count by themselves: February 1 gives 31 + 1 =
    // 32.
    return static_cast<int>(DaysFromCivil(c.year, c.month, c.day) - DaysFromCivil(c.year, 1, 1)) + 1;
}

DateTime DateTime::ToUniversalTime() const {
    // Unspecified is treated as local here, but as UTC in ToLocalTime.
    if (mKind == Kind::Utc) return *this;
    // The offset at the local moment, found from a first guess of the UTC moment.
    int64_t guess = mTicks - UtcOffsetTicks(mTicks);
    // With a change from +1 to +2 at 01:00 UTC, local 01:30 first finds +2 and guesses 23:30; the
    // offset there is +1, which gives the right 00:30.
    return DateTime(mTicks - UtcOffsetTicks(guess), Kind::Utc);
}

DateTime DateTime::ToLocalTime() const {
    if (mKind == Kind::Local) return *this;
    return DateTime(mTicks + UtcOffsetTicks(mTicks), Kind::Local);
}

std::string DateTime::ToShortDateString() const {
    Civil c = CivilOf(mTicks);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u/%u/%04d", c.month, c.day, c.year);
    return buf;
}

std::string DateTime::ToShortTimeString() const {
    int h = Hour();
    char buf[32];
    // Hours 0 and 12 both show as 12: 00:05 is "12:05 AM", 13:05 is "1:05 PM".
    std::snprintf(buf, sizeof buf, "%d:%02d %s", h % 12 == 0 ? 12 : h % 12, Minute(), h < 12 ? "AM" : "PM");
    return buf;
}

std::string DateTime::ToString() const {
    Civil c = CivilOf(mTicks);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", c.year, c.month, c.day, Hour(), Minute(),
                  Second());
    return buf;
}

std::optional<DateTime> DateTime::ParseTicks(const std::string& text, Kind kind) {
    std::optional<int64_t> ticks = ParseNumber<int64_t>(text);
    if (!ticks) return std::nullopt;
    return DateTime(*ticks, kind);
}

} // namespace quokka::engine
