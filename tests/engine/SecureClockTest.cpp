/*
 * Drives SecureClock with clocks, a boot id and a network answer that the test sets by hand.
 * Within one boot only the boot clock may move the time; after a reboot the network time is taken,
 * else the device clock, and neither may take it below the last time given. The sources read the
 * fixture's fields at each call, so a test changes a field and asks for the time again. What has
 * to outlive a relaunch goes through the state file, which some tests write themselves.
 */
#include <fstream>
#include <optional>

#include "engine/TestSupport.h"

using namespace quokka;
using namespace quokka::engine;

namespace {

// The device clock, the boot-time clock, the boot id and the network time, all set by the test.
class SecureClockTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Clock::SetLocalSource([this] { return device; });
        Clock::SetBootSource([this] { return boot; }, [this] { return bootId; });
        SecureClock::SetNetworkSource([this] {
            // The answer comes after the wait, and gives the time of its arrival.
            Pass(networkWait);
            return network;
        });
    }
    // The sources hold a pointer to this fixture, so they are taken out before it is destroyed;
    // the base class does the same for the local source.
    void TearDown() override {
        Clock::SetBootSource({}, {});
        SecureClock::SetNetworkSource({});
        EngineTest::TearDown();
    }
    // The program quits and starts again.
    void Relaunch() {
        // Persist has to come first, since after Reset the clock starts again from the state file.
        SecureClock::Persist();
        SecureClock::Reset();
    }
    // Real time moves both clocks by the same amount, whereas a player's change of the clock
    // touches the device field alone.
    void Pass(TimeSpan t) {
        device = device + t;
        boot += t.ticks;
    }
    // A new id and a boot clock that starts low again, at 30 seconds instead of five hours, as
    // after a real restart.
    void Reboot() {
        bootId = "boot-" + std::to_string(++boots);
        boot = TimeSpan::FromSeconds(30).ticks;
    }

    DateTime device = DateTime::FromParts(2027, 1, 5, 9, 0, 0, DateTime::Kind::Local);
    int64_t boot = TimeSpan::FromHours(5).ticks;
    std::string bootId = "boot-0";
    int boots = 0;
    std::optional<DateTime> network;
    TimeSpan networkWait;
};

TEST_F(SecureClockTest, WithinOneBootOnlyTheBootClockMovesItWhicheverWayTheDeviceClockIsSet) {
    const DateTime start = device;
    EXPECT_EQ(SecureClock::Now(), start) << "first use takes the device clock";

    struct Step {
        const char* what;
        TimeSpan passes;     // real time while the game is open or closed
        TimeSpan deviceJump; // the player changes the device clock
        bool relaunch;
    };
    const Step steps[] = {
        {"clock set 22 hours ahead, game open", TimeSpan::FromMinutes(10), TimeSpan::FromHours(22), false},
        {"and relaunched", TimeSpan::FromMinutes(5), {}, true},
        {"clock set three days back, relaunched", TimeSpan::FromMinutes(20), TimeSpan::FromDays(-3), true},
        {"clock set a year ahead, relaunched", TimeSpan::FromHours(2), TimeSpan::FromDays(365), true},
    };
    // Sums the real time only and never the jumps: 10 min + 5 min + 20 min + 2 h, so the last step
    // expects 11:35 on the starting day.
    TimeSpan real{};
    for (const Step& s : steps) {
        Pass(s.passes);
        device = device + s.deviceJump;
        real = real + s.passes;
        if (s.relaunch) Relaunch();
        EXPECT_EQ(SecureClock::Now(), start + real) << s.what;
    }
}

TEST_F(SecureClockTest, AfterARebootNetworkTimeThenDeviceClockNeverBelowTheLastTimeGiven) {
    const DateTime start = device;
    Pass(TimeSpan::FromHours(1));
    const DateTime lastGiven = SecureClock::Now();
    ASSERT_EQ(lastGiven, start + TimeSpan::FromHours(1));
    // The last time given is 10:00 on 5 January, so this is 16:00 the next day, and 28 hours
    // before it is 12:00 on the 5th. The network time is thus later than the last time given, yet
    // clearly different from the device's.
    const DateTime ahead = lastGiven + TimeSpan::FromHours(30);

    struct Case {
        const char* what;
        std::optional<DateTime> networkLocal;
        DateTime deviceAtBoot;
        DateTime expected;
        TimeSpan wait = {}; // until the services' answer (or their time-out)
    };
    const Case cases[] = {
        {"a time service answers: its time, not the device's", ahead.AddHours(-28), ahead,
         ahead.AddHours(-28)},
        {"an answer after 5 seconds: its time, the wait not counted again", ahead.AddHours(-28), ahead,
         ahead.AddHours(-28), TimeSpan::FromSeconds(5)},
        {"no service: the device clock", std::nullopt, ahead, ahead},
        {"no answer in 5 seconds: the device clock after them", std::nullopt, ahead,
         ahead + TimeSpan::FromSeconds(5), TimeSpan::FromSeconds(5)},
        {"device clock set back: the last time given", std::nullopt, lastGiven.AddDays(-2), lastGiven},
        {"network behind the last time given: the last time", lastGiven.AddHours(-1), ahead, lastGiven},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case reboots from the same stored state.
        SecureClock::Reset();
        // Written before Reboot, so the file carries the old boot id and the clock meets a
        // different one.
        std::ofstream(SecureClock::StateFile(), std::ios::trunc)
            << lastGiven.Ticks() << ' ' << boot << ' ' << bootId << '\n';
        Reboot();
        device = c.deviceAtBoot;
        // The cases are written in local time, but the network source answers in UTC.
        network = c.networkLocal ? std::optional(c.networkLocal->ToUniversalTime()) : std::nullopt;
        networkWait = c.wait;
        EXPECT_EQ(SecureClock::Now(), c.expected);
        // With the wait left in place, a further query would move both clocks and upset the sum
        // below.
        networkWait = {};
        // From there on the boot-time clock alone moves it.
        device = device.AddDays(5);
        Pass(TimeSpan::FromMinutes(3));
        EXPECT_EQ(SecureClock::Now(), c.expected + TimeSpan::FromMinutes(3));
    }
    bootId = "boot-0";
}

TEST_F(SecureClockTest, AStateFileWithoutBootCountsAsARebootAndTheStateSurvivesQuitting) {
    const DateTime stored = device.AddDays(1);
    // An earlier version's file: the ticks alone.
    std::ofstream(SecureClock::StateFile(), std::ios::trunc) << stored.Ticks();
    EXPECT_EQ(SecureClock::Now(), stored) << "the device clock is behind the stored time";
    Pass(TimeSpan::FromSeconds(90));
    EXPECT_EQ(SecureClock::Now(), stored + TimeSpan::FromSeconds(90));
    Relaunch();
    // The boot id is unchanged, so the six hours back have no effect: 90 seconds before quitting
    // and 30 while closed make 120.
    device = device.AddHours(-6);
    Pass(TimeSpan::FromSeconds(30));
    EXPECT_EQ(SecureClock::Now(), stored + TimeSpan::FromSeconds(120));
    // A damaged file is no worse than none.
    SecureClock::Reset();
    std::ofstream(SecureClock::StateFile(), std::ios::trunc) << "garbage";
    // The device clock now reads 03:02, far below the stored time, so a match shows that nothing
    // of the old state was kept.
    EXPECT_EQ(SecureClock::Now(), device);
}

} // namespace
