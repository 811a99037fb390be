/*
 * Tests how the run command reads its options, at two levels. The parsers for durations, start
 * times and player profiles are called directly with tables of accepted and refused texts. The
 * built program is then started through a shell to check that a bad option ends it with exit code
 * 1 and a single line on the error stream. In the parser tables an empty optional stands for a
 * refusal.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <optional>
#include <string>

#include "engine/base/DateTime.h"
#include "run/RunCommand.h"

using namespace quokka;

namespace {

TEST(RunOptions, DurationsAndStartTimes) {
    struct D {
        const char* text;
        std::optional<double> seconds;
    };
    // A number without a unit counts as seconds, and fractions are allowed: 1.5h is 1.5 * 3600 =
    // 5400. The whole text must match, so blanks inside, unknown units, a sign or a missing number
    // are refused, and so is inf, although it reads as a floating-point number.
    for (const D& d : std::initializer_list<D>{{"90s", 90},
                                               {"45m", 2700},
                                               {"26h", 93600},
                                               {"7d", 604800},
                                               {"300", 300},
                                               {"1.5h", 5400},
                                               {"", std::nullopt},
                                               {"abc", std::nullopt},
                                               {"10x", std::nullopt},
                                               {"h", std::nullopt},
                                               {"-5m", std::nullopt},
                                               {"5 m", std::nullopt},
                                               {"inf", std::nullopt}})
        EXPECT_EQ(run::ParseDuration(d.text), d.seconds) << d.text;

    using engine::DateTime;
    struct S {
        const char* text;
        std::optional<int64_t> ticks;
    };
    // Seconds may be left out and then count as 0; the other fields need their full width. Dates
    // are checked against the calendar: February 29 is accepted in 2028, a leap year, and refused
    // in 2027. Hour 24 and trailing text are refused too.
    for (const S& s : std::initializer_list<S>{
             {"2027-01-05 09:12:30", DateTime::FromParts(2027, 1, 5, 9, 12, 30).Ticks()},
             {"2027-01-05 09:12", DateTime::FromParts(2027, 1, 5, 9, 12, 0).Ticks()},
             {"2028-02-29 23:59:59", DateTime::FromParts(2028, 2, 29, 23, 59, 59).Ticks()},
             {"2027-02-29 10:00", std::nullopt},
             {"2027-04-31 10:00", std::nullopt},
             {"2027-01-05 24:00", std::nullopt},
             {"2027-01-05T09:12", std::nullopt},
             {"2027-01-05 09:12:30 tomorrow", std::nullopt},
             {"2027-1-5 9:12", std::nullopt},
             {"yesterday", std::nullopt}})
        EXPECT_EQ(run::ParseStartTime(s.text), s.ticks) << s.text;
}

TEST(RunOptions, PlayerProfileFieldsAndRefusals) {
    run::PlayerProfile p;
    std::string error;
    // The settings may sit inside a player member, where neighbours of that member are ignored, or
    // form the whole object, as in the second call below.
    ASSERT_TRUE(run::PlayerProfile::Parse(
        R"({"player":{"tapInterval":[1,2],"errands":["TaskBtn"],"watchChanceVideo":0,"claimTasks":false,
            "luckySpinsPerVisit":0,"rate":false},"other":"ignored beside the player member"})",
        p, error))
        << error;
    EXPECT_EQ(p.tapMin, 1);
    EXPECT_EQ(p.tapMax, 2);
    EXPECT_EQ(p.errands, std::vector<std::string>{"TaskBtn"});
    EXPECT_EQ(p.watchChanceVideo, 0);
    EXPECT_EQ(p.watchFreeStepVideo, 1.0) << "unset fields keep their defaults";
    EXPECT_FALSE(p.claimTasks);
    EXPECT_EQ(p.luckySpinsPerVisit, 0);
    EXPECT_FALSE(p.rate);
    ASSERT_TRUE(run::PlayerProfile::Parse(R"({"errandInterval":[10,20]})", p, error)) << error;
    EXPECT_EQ(p.errandMax, 20);

    struct Bad {
        const char* text;
        const char* names;
    };
    // Each text is paired with what the message has to mention, usually the offending member. A
    // misspelt member is refused rather than skipped, an interval must not run backwards or be
    // [0,0], a chance can't exceed 1, and types are strict: 1 is no boolean and 2.5 is no count.
    for (const Bad& b : std::initializer_list<Bad>{{R"({"tapIntervall":[1,2]})", "tapIntervall"},
                                                   {R"({"tapInterval":[2,1]})", "tapInterval"},
                                                   {R"({"tapInterval":[0,0]})", "tapInterval"},
                                                   {R"({"tapInterval":"fast"})", "tapInterval"},
                                                   {R"({"watchFreeStepVideo":1.5})", "watchFreeStepVideo"},
                                                   {R"({"claimTasks":1})", "claimTasks"},
                                                   {R"({"luckySpinsPerVisit":2.5})", "luckySpinsPerVisit"},
                                                   {R"({"errands":["TaskBtn",3]})", "errands"},
                                                   {R"({"player":[1]})", "player"},
                                                   {"[1, 2]", "JSON object"},
                                                   {"{", "JSON object"}}) {
        run::PlayerProfile untouched;
        // A marker that differs from the tapInterval values in the table, so a profile written to
        // before the refusal would show.
        untouched.tapMin = 9;
        error.clear();
        EXPECT_FALSE(run::PlayerProfile::Parse(b.text, untouched, error)) << b.text;
        EXPECT_NE(error.find(b.names), std::string::npos) << b.text << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_EQ(untouched.tapMin, 9) << "a refused file changes nothing";
    }
}

TEST(RunOptions, TheCommandRefusesBadValuesWithOneLineAndExitCode1) {
    struct C {
        const char* args;
        const char* line;
    };
    // The arguments pass through a shell, which is why the start time with its blank is quoted.
    // The duration 400d parses but exceeds the 365-day limit, so it gets the range message and not
    // the one for a malformed duration.
    for (const C& c : std::initializer_list<C>{
             {"--time abc", "quokka run: --time: abc is not a duration"},
             {"--time 400d", "quokka run: --time 400d is out of range: from 1 second to 365 days"},
             {"--gap 1x", "quokka run: --gap: 1x is not a duration"},
             {"--sessions 0", "quokka run: --sessions 0 is out of range"},
             {"--start '2027-02-30 10:00'", "quokka run: --start: \"2027-02-30 10:00\" is not a time"},
             {"--player /nonexistent/p.json", "quokka run: --player: cannot read /nonexistent/p.json"},
             {"--keep /tmp --data-dir /tmp", "quokka run: --keep keeps a fresh player"}}) {
        // The order of the redirections matters: the error stream is first pointed at the pipe,
        // then normal output is discarded. The other way round, both would be discarded and err
        // would stay empty.
        std::string cmd = std::string(QUOKKA_BINARY " run ") + c.args + " 2>&1 >/dev/null";
        std::string err;
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_TRUE(p);
        char buf[1024];
        // Reads up to the end of the stream before pclose, so the whole message is in err when it
        // is checked.
        while (size_t n = fread(buf, 1, sizeof buf, p))
            err.append(buf, n);
        int status = pclose(p);
        // A program ended by a signal has no exit code; -1 makes that case fail the comparison
        // with 1.
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << c.args;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: the message may go on after the expected text, but not onto a second line.
        EXPECT_EQ(err.rfind(c.line, 0), 0u) << c.args << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

} // namespace
