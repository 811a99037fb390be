/*
 * Checks how player profiles are loaded, parsed and refused, how a profile turns a seed into a
 * plan of sittings, and how device dates are read and written. Profile::Load takes a name or a
 * path and Profile::FromJson takes parsed JSON; both return false with a reason in error when they
 * refuse. Schedule then derives the plan from a player's seed and a number of days.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "sim/Profile.h"

using namespace quokka::sim;

TEST(Profile, SchedulesFollowEachShippedProfile) {
    for (const char* name : {"casual", "steady", "grinder"}) {
        SCOPED_TRACE(name);
        Profile p;
        std::string error;
        ASSERT_TRUE(Profile::Load(name, QUOKKA_DATA_DIR, p, error)) << error;
        for (int player = 0; player < 30; ++player) {
            uint64_t seed = PlayerSeed(11, player);
            auto plan = p.Schedule(seed, 7);
            std::vector<int> perDay(7, 0);
            // With no sitting before it, the first one is compared with -1 + 300, so it must begin
            // at least 299 seconds into day 0.
            int64_t lastEnd = -1;
            for (auto& s : plan) {
                ++perDay[static_cast<size_t>(s.day)];
                // A second of slack on either side absorbs rounding from minutes to seconds: a
                // bound of 30 minutes accepts 1799 to 1801.
                EXPECT_GE(s.seconds, p.minutesMin * 60 - 1);
                EXPECT_LE(s.seconds, p.minutesMax * 60 + 1);
                // Offsets count from the midnight that opens day 0, not from the sitting's own
                // day: day 2 runs from 172800 to 259200.
                EXPECT_GE(s.offset, s.day * 86400) << "a sitting begins on its own day";
                EXPECT_LE(s.offset + s.seconds, (s.day + 1) * 86400) << "and ends before midnight";
                // Stricter than no overlap: five minutes must lie between sittings, across
                // midnight too, and the plan must come in time order.
                EXPECT_GE(s.offset, lastEnd + 5 * 60) << "sittings never overlap";
                lastEnd = s.offset + s.seconds;
            }
            for (int n : perDay) {
                EXPECT_GE(n, p.sessionsMin);
                EXPECT_LE(n, p.sessionsMax);
            }
            auto again = p.Schedule(seed, 7);
            // This has to be an assertion, because the loop below indexes both plans with the same
            // i.
            ASSERT_EQ(again.size(), plan.size());
            for (size_t i = 0; i < plan.size(); ++i)
                EXPECT_EQ(again[i].offset, plan[i].offset);
        }
        // Players differ from each other and from one study seed to another.
        EXPECT_NE(p.Schedule(PlayerSeed(11, 0), 3)[0].offset, p.Schedule(PlayerSeed(11, 1), 3)[0].offset);
        EXPECT_NE(PlayerSeed(11, 0), PlayerSeed(12, 0));
    }
}

TEST(Profile, MoreSittingsThanHoursStillFitTheDay) {
    Profile p;
    std::string error;
    ASSERT_TRUE(Profile::FromJson(
        nlohmann::json::parse(
            R"({"sessionsPerDay":[6,6],"sessionMinutes":30,"hours":[10,20],"jitterMinutes":0})"),
        p, error))
        << error;
    // Six sittings a day have only two listed hours, and none may be dropped for that: 6 * 2 days
    // = 12.
    auto plan = p.Schedule(3, 2);
    EXPECT_EQ(plan.size(), 12u);
}

TEST(Profile, BadProfilesAreRefusedWithAReason) {
    const std::pair<const char*, const char*> cases[] = {
        {R"([1,2])", "not a JSON object"},
        {R"({"sessionsPerDay":[3,1]})", "sessionsPerDay"},
        {R"({"sessionMinutes":0})", "sessionMinutes"},
        {R"({"hours":[25]})", "hour"},
        {R"({"hours":"morning"})", "hours"},
        {R"({"player":[]})", "player"},
        {R"({"sessionPerDay":[1,2]})", R"(unknown key "sessionPerDay" (did you mean "sessionsPerDay"?))"},
        {R"({"Hours":[9]})", R"(unknown key "Hours" (did you mean "hours"?))"},
        {R"({"colour":"red"})", R"(unknown key "colour")"},
        {R"({"name":7})", R"("name" must be a string)"},
        {R"({"sessionMinutes":"ten"})", R"("sessionMinutes" must be a number)"},
        {R"({"jitterMinutes":"45"})", R"("jitterMinutes" must be a number)"},
    };
    for (auto& [text, reason] : cases) {
        Profile p;
        std::string error;
        EXPECT_FALSE(Profile::FromJson(nlohmann::json::parse(text), p, error)) << text;
        EXPECT_NE(error.find(reason), std::string::npos) << text << ": " << error;
    }
    Profile p;
    std::string error;
    EXPECT_FALSE(Profile::Load("no-such-profile", QUOKKA_DATA_DIR, p, error));
    EXPECT_NE(error.find("no-such-profile"), std::string::npos);
    EXPECT_FALSE(Profile::Load(std::string(QUOKKA_DATA_DIR) + "/sim/", QUOKKA_DATA_DIR, p, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    const std::string link = ::testing::TempDir() + "/quokka-profile-link.json";
    // A run cut short can leave the link behind, and create_symlink throws if the name exists.
    // Removing it deletes the link, not its target.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(std::string(QUOKKA_DATA_DIR) + "/sim/steady.json", link);
    EXPECT_FALSE(Profile::Load(link, QUOKKA_DATA_DIR, p, error));
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
    std::filesystem::remove(link);
}

TEST(Dates, ReadAndWriteTheDeviceTime) {
    int64_t t = 0;
    ASSERT_TRUE(ParseDate("2027-01-04", t));
    EXPECT_EQ(FormatDate(t), "2027-01-04 00:00:00");
    ASSERT_TRUE(ParseDate("2028-02-29 23:59:58", t));
    // Two seconds after 23:59:58 crosses midnight, the leap day and the month's end at once.
    EXPECT_EQ(FormatDate(t + 2), "2028-03-01 00:00:00");
    for (const char* bad : {"2027-02-29", "2027-13-01", "yesterday", "2027-01-04 24:00", ""})
        EXPECT_FALSE(ParseDate(bad, t)) << bad;
}
