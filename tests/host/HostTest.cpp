/*
 * Tests the AppUtils and KW7Util wrappers against hosts made up in HostBridge, where static fields
 * and methods are registered under a class name. The early tests cover a missing host, the cached
 * answers and the errors that reach the caller. The last one registers a host that records its
 * calls and checks the method, order and type of the arguments each wrapper sends.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Application.h"
#include "engine/base/ProcessState.h"
#include "host/AppUtils.h"
#include "host/KW7Util.h"
#include "platform/HostBridge.h"

using namespace quokka;
using platform::HostArgs;
using platform::HostBridge;
using platform::HostError;
using platform::HostValue;

namespace {
// Registrations and cached host answers belong to the process and not to a test, so the state is
// reset on both sides: before, for what ran earlier, and after, for what runs next.
class Host : public ::testing::Test {
protected:
    void SetUp() override { engine::ProcessState::Reset(); }
    void TearDown() override { engine::ProcessState::Reset(); }
};
} // namespace

TEST_F(Host, WithoutHostTheProbeFailsOnceAndDensityComesFromDpi) {
    int probes = 0;
    // A player class without an activity: every probe would fail the same way.
    EXPECT_FALSE(host::AppUtils::HasHost());
    // A failed probe is remembered as -1, and this is what keeps the next HasHost call from asking
    // again.
    EXPECT_EQ(host::AppUtils::sHasHost, -1);
    auto activity = std::make_shared<platform::HostObject>();
    // This activity would now answer the probe. That HasHost still says no, with the counter at 0,
    // shows the answer comes from the cache.
    activity->methods["isHost"] = [&](platform::HostObject*, const HostArgs&) {
        ++probes;
        return HostValue{};
    };
    HostBridge::RegisterStaticField("com.player.HostPlayer", "currentActivity", activity);
    EXPECT_FALSE(host::AppUtils::HasHost()) << "the probe is not repeated";
    EXPECT_EQ(probes, 0);
    // With the probe settled as failed, the density is worked out from the screen's dpi; 480 gives
    // 2.0.
    engine::Screen::SetDpi(480);
    EXPECT_FLOAT_EQ(host::AppUtils::GetScreenDensity(), 2.0f);
}

TEST_F(Host, WithHostDensityIsAskedUntilNonZero) {
    auto activity = std::make_shared<platform::HostObject>();
    float answer = 0;
    int asks = 0;
    // The method returns an empty value and HasHost is still true: what counts is that the call
    // goes through, not what it returns.
    activity->methods["isHost"] = [](platform::HostObject*, const HostArgs&) { return HostValue{}; };
    // `answer` and `asks` are captured by reference, so the test can change the reply between
    // calls and count how often the host was asked.
    activity->methods["getScreenDensity"] = [&](platform::HostObject*, const HostArgs&) {
        ++asks;
        return HostValue{answer};
    };
    HostBridge::RegisterStaticField("com.player.HostPlayer", "currentActivity", activity);
    EXPECT_TRUE(host::AppUtils::HasHost());
    // A zero is passed on but not kept, so the next call asks again.
    EXPECT_EQ(host::AppUtils::GetScreenDensity(), 0.0f);
    answer = 3;
    EXPECT_EQ(host::AppUtils::GetScreenDensity(), 3.0f);
    EXPECT_EQ(host::AppUtils::GetScreenDensity(), 3.0f);
    // Three queries led to two calls: the first got 0, the second got 3, and the third was served
    // from the kept value.
    EXPECT_EQ(asks, 2);
}

TEST_F(Host, MailJoinsInfosAndMissingClassesRaise) {
    std::vector<std::string> got;
    HostBridge::RegisterStaticMethod(host::KW7Util::kClass, "sendEmailWithCustomCommonInfo",
                                     [&](platform::HostObject*, const HostArgs& a) {
                                         // std::get throws if an argument is not a string, so this
                                         // loop checks the types along with the values.
                                         for (auto& v : a)
                                             got.push_back(std::get<std::string>(v));
                                         return HostValue{};
                                     });
    // The info list reaches the host as one string with a line break after every entry, the last
    // included: "a" and "b" become "a\nb\n".
    host::KW7Util::sendEmailWithCustomCommonInfo(
        "help@example.org", "Quokka Spinner", {"a", "b"},
        "My problem / suggestion is: ", "Please don't delete the important info below!--");
    EXPECT_EQ(got, (std::vector<std::string>{
                       "help@example.org", "Quokka Spinner", "a\nb\n",
                       "My problem / suggestion is: ", "Please don't delete the important info below!--"}));
    EXPECT_EQ(host::KW7Util::JoinInfos({}), "");
    // These wrappers let the bridge's HostError through to the caller, whereas HasHost turns a
    // failed call into false. Vibrator fails although its class name is known, because just the
    // mail method was registered there.
    EXPECT_THROW(host::KW7Util::Vibrator(10), HostError);
    EXPECT_THROW(host::AppUtils::GetBuyChannel(), HostError);
    EXPECT_THROW(host::AppUtils::HideSplashScreen(), HostError);
}

TEST_F(Host, DesktopHostSuppliesTheUtilityClass) {
    // Supplies the methods that raised errors in a bare process, but no player activity, which is
    // why HasHost is still false at the end.
    HostBridge::InstallDesktopHost();
    EXPECT_NO_THROW(host::KW7Util::sendEmailWithCommonInfo("a@b.c", "s", {"x"}));
    engine::Screen::SetSize(720, 1280);
    // The desktop version answers with the engine's own screen size, so the size must be set
    // first.
    EXPECT_EQ(host::KW7Util::GetScreenSize(), (engine::Vec2{720, 1280}));
    EXPECT_FALSE(host::AppUtils::HasHost());
}

namespace {
// A host that writes down every call with its arguments and their host types.
struct RecordingHost {
    // One line per call, in order of arrival, such as "getInstance(activity)".
    std::vector<std::string> calls;
    // Both objects are kept as members so that Describe can recognise them by pointer and print a
    // name; other objects print as "object".
    std::shared_ptr<platform::HostObject> activity = std::make_shared<platform::HostObject>();
    std::shared_ptr<platform::HostObject> uploader = std::make_shared<platform::HostObject>();

    // Writes a value with its host type in front, so that 500 passed as an int and as a long give
    // different text. A mismatch in width would otherwise go unnoticed.
    std::string Describe(const HostValue& v) const {
        struct {
            // A local struct has no access to the enclosing object's members, so it carries a
            // pointer to it.
            const RecordingHost* self;
            std::string operator()(std::monostate) const { return "null"; }
            std::string operator()(bool b) const { return std::string("boolean ") + (b ? "true" : "false"); }
            std::string operator()(int i) const { return "int " + std::to_string(i); }
            std::string operator()(int64_t l) const { return "long " + std::to_string(l); }
            std::string operator()(float f) const { return "float " + std::to_string(f); }
            std::string operator()(double d) const { return "double " + std::to_string(d); }
            std::string operator()(const std::string& s) const { return "String " + s; }
            std::string operator()(const std::vector<int64_t>&) const { return "long[]"; }
            std::string operator()(const std::shared_ptr<platform::HostObject>& o) const {
                return o == self->activity ? "activity" : o == self->uploader ? "uploader" : "object";
            }
        } visit{this};
        return std::visit(visit, v);
    }
    // Builds a host method that notes its call and returns a fixed result. Name and result are
    // copied into the closure, but the recorder itself is held by pointer, so it must stay in
    // place for as long as the methods can be called.
    platform::HostMethod Recorder(const std::string& name, HostValue result = {}) {
        return [this, name, result](platform::HostObject*, const HostArgs& args) {
            std::string line = name + "(";
            for (size_t i = 0; i < args.size(); ++i)
                line += (i ? ", " : "") + Describe(args[i]);
            calls.push_back(line + ")");
            return result;
        };
    }
    RecordingHost() {
        HostBridge::RegisterStaticField("com.player.HostPlayer", "currentActivity", activity);
        for (const char* m : {"sendMessage", "PostHostMessage", "PostMessage"})
            activity->methods[m] = Recorder(m);
        // Returns the uploader object, so that the upload call made on the result is recorded too.
        HostBridge::RegisterStaticMethod("com.base.statistics.StatisticsUploader", "getInstance",
                                         Recorder("getInstance", uploader));
        for (const char* m : {"upload101Statistics", "upload103Statistics"})
            uploader->methods[m] = Recorder(m);
        for (const char* m : {"trackEvent", "trackPurchaseEvent", "trackEventTotalCount"})
            HostBridge::RegisterStaticMethod("com.uac.UACTracker", m, Recorder(m));
        // Returns true because the wrapper hands the host's boolean on to its caller.
        HostBridge::RegisterStaticMethod("com.work.util.StageAppUtils", "saveImageToGallery",
                                         Recorder("saveImageToGallery", true));
        for (const char* m : {"setChestNotificationTime", "shareImage"})
            HostBridge::RegisterStaticMethod("com.work.util.StageAppUtils", m, Recorder(m));
    }
};
} // namespace

// The host's signatures, argument by argument: upload103Statistics takes tabId before entrance.
TEST_F(Host, CallsReachTheHostInItsArgumentOrderAndTypes) {
    RecordingHost host;
    // Expected lists hold every host call of a wrapper, so the uploads begin with getInstance. The
    // two PostHostMessage overloads go to different host methods: the one with a text calls
    // PostMessage. Plain numbers such as the 99 of the chest notification must arrive widened to
    // long.
    struct Case {
        std::function<void()> call;
        std::vector<std::string> expected;
    } cases[] = {
        {[] { host::AppUtils::Upload103("spin", "obj", "menu", 3); },
         {"getInstance(activity)", "upload103Statistics(String spin, String obj, int 3, String menu)"}},
        {[] { host::AppUtils::Upload103WithTab("spin", "obj", 4); },
         {"getInstance(activity)", "upload103Statistics(String spin, String obj, int 4)"}},
        {[] { host::AppUtils::Upload101("open", "obj", "menu", "tab2", true); },
         {"getInstance(activity)",
          "upload101Statistics(String open, String obj, String menu, String tab2, boolean true)"}},
        {[] { host::AppUtils::UACTrackPurchaseEvent("buy", 2, "9.99"); },
         {"trackPurchaseEvent(activity, String buy, int 2, String 9.99)"}},
        {[] { host::AppUtils::UACTrackEventTotalCount("drops", 200); },
         {"trackEventTotalCount(activity, String drops, int 200)"}},
        {[] {
             // The result is checked inside the call, since the recorded lines hold the arguments
             // and not what came back.
             EXPECT_TRUE(
                 host::AppUtils::SaveImageToGallery("/p.png", 10, 20, true, "save", "Obj", "OnSaved"));
         },
         {"saveImageToGallery(activity, String /p.png, int 10, int 20, boolean true, String save, String "
          "Obj, "
          "String OnSaved)"}},
        {[] { host::AppUtils::ShareImage("/p.png", 10, 20, false, "Share"); },
         {"shareImage(activity, String /p.png, int 10, int 20, boolean false, String Share)"}},
        {[] { host::AppUtils::SetChestNotificationTime(2, 99); },
         {"setChestNotificationTime(activity, int 2, long 99)"}},
        {[] { host::AppUtils::PostHostMessage(1, 2, 3, int64_t{500}); },
         {"PostHostMessage(int 1, int 2, int 3, long 500)"}},
        {[] { host::AppUtils::PostHostMessage(1, 2, 3, "x", 500); },
         {"PostMessage(int 1, int 2, int 3, String x, long 500)"}},
        {[] { host::AppUtils::SendHostMessage(1, 2, 3, "x"); },
         {"sendMessage(int 1, int 2, int 3, String x)"}},
    };
    for (auto& c : cases) {
        // One recorder serves all the cases, so the lines of the previous case must go first.
        host.calls.clear();
        c.call();
        EXPECT_EQ(host.calls, c.expected);
    }
}
