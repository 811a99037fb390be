#include <gtest/gtest.h>

#include "engine/Application.h"
#include "host/AppUtils.h"
#include "host/KW7Util.h"
#include "platform/HostBridge.h"

using namespace quokka;
using platform::HostArgs;
using platform::HostBridge;
using platform::HostError;
using platform::HostValue;

namespace {
class Host : public ::testing::Test {
protected:
    void SetUp() override {
        HostBridge::Clear();
        host::AppUtils::sHasHost = 0;
        host::AppUtils::sScreenDensity = 0;
    }
    void TearDown() override { HostBridge::Clear(); }
};
} // namespace

TEST_F(Host, WithoutHostTheProbeFailsOnceAndDensityComesFromDpi) {
    int probes = 0;
    // A player class without an activity: every probe would fail the same way.
    EXPECT_FALSE(host::AppUtils::HasHost());
    EXPECT_EQ(host::AppUtils::sHasHost, -1);
    auto activity = std::make_shared<platform::HostObject>();
    activity->methods["isHost"] = [&](platform::HostObject*, const HostArgs&) {
        ++probes;
        return HostValue{};
    };
    HostBridge::RegisterStaticField("com.player.HostPlayer", "currentActivity", activity);
    EXPECT_FALSE(host::AppUtils::HasHost()) << "the probe is not repeated";
    EXPECT_EQ(probes, 0);
    engine::Screen::SetDpi(480);
    EXPECT_FLOAT_EQ(host::AppUtils::GetScreenDensity(), 2.0f);
}

TEST_F(Host, WithHostDensityIsAskedUntilNonZero) {
    auto activity = std::make_shared<platform::HostObject>();
    float answer = 0;
    int asks = 0;
    activity->methods["isHost"] = [](platform::HostObject*, const HostArgs&) { return HostValue{}; };
    activity->methods["getScreenDensity"] = [&](platform::HostObject*, const HostArgs&) {
        ++asks;
        return HostValue{answer};
    };
    HostBridge::RegisterStaticField("com.player.HostPlayer", "currentActivity", activity);
    EXPECT_TRUE(host::AppUtils::HasHost());
    EXPECT_EQ(host::AppUtils::GetScreenDensity(), 0.0f);
    answer = 3;
    EXPECT_EQ(host::AppUtils::GetScreenDensity(), 3.0f);
    EXPECT_EQ(host::AppUtils::GetScreenDensity(), 3.0f);
    EXPECT_EQ(asks, 2);
}

TEST_F(Host, MailJoinsInfosAndMissingClassesRaise) {
    std::vector<std::string> got;
    HostBridge::RegisterStaticMethod(host::KW7Util::kClass, "sendEmailWithCustomCommonInfo",
                                     [&](platform::HostObject*, const HostArgs& a) {
                                         for (auto& v : a)
                                             got.push_back(std::get<std::string>(v));
                                         return HostValue{};
                                     });
    host::KW7Util::sendEmailWithCustomCommonInfo(
        "help@example.org", "Quokka Spinner", {"a", "b"},
        "My problem / suggestion is: ", "Please don't delete the important info below!--");
    EXPECT_EQ(got, (std::vector<std::string>{
                       "help@example.org", "Quokka Spinner", "a\nb\n",
                       "My problem / suggestion is: ", "Please don't delete the important info below!--"}));
    EXPECT_EQ(host::KW7Util::JoinInfos({}), "");
    EXPECT_THROW(host::KW7Util::Vibrator(10), HostError);
    EXPECT_THROW(host::AppUtils::GetBuyChannel(), HostError);
    EXPECT_THROW(host::AppUtils::HideSplashScreen(), HostError);
}

TEST_F(Host, DesktopHostSuppliesTheUtilityClass) {
    HostBridge::InstallDesktopHost();
    EXPECT_NO_THROW(host::KW7Util::sendEmailWithCommonInfo("a@b.c", "s", {"x"}));
    engine::Screen::SetSize(720, 1280);
    EXPECT_EQ(host::KW7Util::GetScreenSize(), (engine::Vec2{720, 1280}));
    EXPECT_FALSE(host::AppUtils::HasHost());
}
