/*
 * Value types for a moment and for a length of time, both held as one signed count of
 * 100-nanosecond ticks. Sums and comparisons are plain integer arithmetic on that count, while
 * time zone and calendar work is left to the functions defined out of line. A DateTime also
 * carries a Kind, which steers the conversions to local time and UTC but takes no part in
 * comparing or subtracting.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace quokka::engine {

inline constexpr int64_t kTicksPerSecond = 10'000'000;
inline constexpr int64_t kTicksPerMillisecond = 10'000;
// Ticks from 0001-01-01 to 1970-01-01.
inline constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

// May be negative, and the parts then carry the sign too: -90 seconds gives Minutes -1 and Seconds
// -30.
struct TimeSpan {
    int64_t ticks = 0;
    // What is smaller than one tick is cut off toward zero; 0.25 seconds gives 2,500,000 ticks.
    // The other factories come through here.
    static constexpr TimeSpan FromSeconds(double s) { return {static_cast<int64_t>(s * kTicksPerSecond)}; }
    static constexpr TimeSpan FromMinutes(double m) { return FromSeconds(m * 60); }
    static constexpr TimeSpan FromHours(double h) { return FromSeconds(h * 3600); }
    static constexpr TimeSpan FromDays(double d) { return FromSeconds(d * 86400); }
    constexpr double TotalSeconds() const { return static_cast<double>(ticks) / kTicksPerSecond; }
    constexpr double TotalMilliseconds() const { return static_cast<double>(ticks) / kTicksPerMillisecond; }
    constexpr double TotalMinutes() const { return TotalSeconds() / 60; }
    constexpr double TotalHours() const { return TotalSeconds() / 3600; }
    constexpr double TotalDays() const { return TotalSeconds() / 86400; }
    // These four split the length into parts, while the Total forms give all of it in one unit:
    // 90061 seconds is 1 day, 1 hour, 1 minute and 1 second, but about 25.02 total hours.
    constexpr int Days() const { return static_cast<int>(ticks / (86400 * kTicksPerSecond)); }
    constexpr int Hours() const { return static_cast<int>(ticks / (3600 * kTicksPerSecond) % 24); }
    constexpr int Minutes() const { return static_cast<int>(ticks / (60 * kTicksPerSecond) % 60); }
    constexpr int Seconds() const { return static_cast<int>(ticks / kTicksPerSecond % 60); }
    // Being defaulted, it supplies equality as well.
    constexpr auto operator<=>(const TimeSpan&) const = default;
    constexpr TimeSpan operator+(TimeSpan o) const { return {ticks + o.ticks}; }
    constexpr TimeSpan operator-(TimeSpan o) const { return {ticks - o.ticks}; }
};

// A date and time as 100-nanosecond ticks since 0001-01-01 00:00, local or UTC.
class DateTime {
public:
    // Says how the ticks are to be read; setting it in the constructor shifts nothing.
    enum class Kind { Unspecified, Utc, Local };

    // Gives tick 0, midnight of 0001-01-01, with no zone stated.
    constexpr DateTime() = default;
    constexpr explicit DateTime(int64_t ticks, Kind kind = Kind::Unspecified) : mTicks(ticks), mKind(kind) {}
    // A calendar date and time; out-of-range parts are not checked beyond clamping to the calendar.
    static DateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                              Kind kind = Kind::Unspecified);
    static DateTime FromUnixSeconds(double seconds, Kind kind = Kind::Utc);

    // The device's local clock (injectable through Clock).
    static DateTime Now();
    static DateTime UtcNow();

    constexpr int64_t Ticks() const { return mTicks; }
    constexpr Kind GetKind() const { return mKind; }
    int Year() const;
    int Month() const;
    int Day() const;
    // Needs no calendar, since tick 0 is a midnight and days have a fixed length. The remainder
    // drops the whole days.
    int Hour() const { return static_cast<int>(mTicks / (3600 * kTicksPerSecond) % 24); }
    int Minute() const { return static_cast<int>(mTicks / (60 * kTicksPerSecond) % 60); }
    int Second() const { return static_cast<int>(mTicks / kTicksPerSecond % 60); }
    int Millisecond() const { return static_cast<int>(mTicks / kTicksPerMillisecond % 1000); }
    int DayOfWeek() const {
        // 0001-01-01 was a Monday, hence the 1 added. 1970-01-01 is day 719162, and 719163 % 7 =
        // 4, a Thursday.
        return static_cast<int>((mTicks / (86400 * kTicksPerSecond) + 1) % 7);
    } // 0 = Sunday
    int DayOfYear() const;
    // Midnight of the same day, with the Kind kept.
    DateTime Date() const { return DateTime(mTicks - mTicks % (86400 * kTicksPerSecond), mKind); }
    // Negative before 1970. The ticks are taken as they are, so a local time must be converted to
    // UTC first to give real Unix time.
    double ToUnixSeconds() const { return static_cast<double>(mTicks - kUnixEpochTicks) / kTicksPerSecond; }

    DateTime AddTicks(int64_t t) const { return DateTime(mTicks + t, mKind); }
    DateTime AddSeconds(double s) const { return AddTicks(static_cast<int64_t>(s * kTicksPerSecond)); }
    DateTime AddMinutes(double m) const { return AddSeconds(m * 60); }
    DateTime AddHours(double h) const { return AddSeconds(h * 3600); }
    // A day is 86400 seconds on the clock face: a local time keeps its hour across a summer time
    // change, although 23 or 25 hours really pass.
    DateTime AddDays(double d) const { return AddSeconds(d * 86400); }
    DateTime operator+(TimeSpan s) const { return AddTicks(s.ticks); }
    DateTime operator-(TimeSpan s) const { return AddTicks(-s.ticks); }
    // No conversion is made, so both sides should be of the same Kind; otherwise the zone offset
    // ends up in the result.
    TimeSpan operator-(DateTime o) const { return {mTicks - o.mTicks}; }
    // Compares ticks alone: the same count as Utc and as Local is equal, though the moments may
    // differ.
    bool operator==(const DateTime& o) const { return mTicks == o.mTicks; }
    auto operator<=>(const DateTime& o) const { return mTicks <=> o.mTicks; }

    // Conversions through the machine's time zone.
    DateTime ToUniversalTime() const;
    DateTime ToLocalTime() const;

    // "12/23/2026" and "7:05 PM", the invariant short forms.
    std::string ToShortDateString() const;
    std::string ToShortTimeString() const;
    // "2026-12-23 19:05:03".
    std::string ToString() const;
    // Parses the decimal text of a tick count; nothing when it is not one.
    static std::optional<DateTime> ParseTicks(const std::string& text, Kind kind = Kind::Local);

private:
    // Wall clock time for Local, UTC time for Utc; the conversions change this count and the Kind
    // together.
    int64_t mTicks = 0;
    Kind mKind = Kind::Unspecified;
};

} // namespace quokka::engine
