#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>

#include "engine/base/Application.h"
#include "engine/base/Clock.h"
#include "engine/base/Resources.h"
#include "engine/store/PlayerPrefs.h"
#include "gamesdk/Cipher.h"
#include "gamesdk/GameSdkManager.h"
#include "gamesdk/PostScheduler.h"
#include "gamesdk/SdkTestSupport.h"
#include "support/AndroidHost.h"

using namespace quokka;
using engine::PlayerPrefs;
using gamesdk::GameSdkManager;
using Json = nlohmann::ordered_json;

namespace {
class ManagerTest : public test::SdkTest {
protected:
    // Freezes the local clock, at noon unless an hour is given. The source returns the same time
    // until this is called again.
    void SetLocalTime(int y, int mo, int d, int h = 12) {
        auto t = engine::DateTime::FromParts(y, mo, d, h, 0, 0, engine::DateTime::Kind::Local);
        engine::Clock::SetLocalSource([t] { return t; });
    }
};
} // namespace

TEST_F(ManagerTest, InstanceStartsOnceAndFinishesWithoutAdvertisingId) {
    int calls = 0;
    GameSdkManager* m = GameSdkManager::Instance();
    EXPECT_EQ(GameSdkManager::Instance(), m);
    EXPECT_EQ(m->gameObject()->name, "GameSdkManager");
    EXPECT_EQ(m->GetUserOpenCount(), 0); // counted at start, then sent and reset by the open-count record
    EXPECT_TRUE(m->initFinished());
    EXPECT_EQ(m->mBaseInfo["adId"], "unavailable");
    m->AddInitFinishedListener([&] { ++calls; });
    // Initialisation is already over, so the listener runs during registration, and the frames
    // below must not run it a second time.
    EXPECT_EQ(calls, 1);
    Frames(3);
    EXPECT_EQ(calls, 1);
    // Only the first start sends the open-count record.
    EXPECT_EQ(m->mScheduler->mUploaded19, true);
}

TEST_F(ManagerTest, AdvertisingIdTimesOutAndALateAnswerStillCounts) {
    // The host makes the manager wait for an advertising id, which leaves a period in which
    // initialisation is unfinished.
    test::AndroidHost host(R"({"osVersion":"13"})");
    WriteSettings({{"server", "http://127.0.0.1:1"}, {"googleAdIdTimeout", 5}});
    int calls = 0;
    GameSdkManager* m = GameSdkManager::Instance();
    m->AddInitFinishedListener([&] { ++calls; });
    // Steps of 0.1 seconds bring the time to 4.9, just short of the time-out of 5; the next 0.3
    // seconds pass it.
    engine::Engine::Advance(4.9, 0.1f);
    EXPECT_FALSE(m->initFinished());
    EXPECT_EQ(calls, 0);
    engine::Engine::Advance(0.3, 0.1f);
    EXPECT_TRUE(m->initFinished());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m->mBaseInfo["adId"], "unavailable");
    engine::Engine::Advance(1.8, 0.1f);
    // The answer comes about two seconds after the time-out. It replaces "unavailable" in the base
    // info, but the listeners have had their call and are not run again.
    host.AnswerAdId("ad-1234");
    Frames(2);
    EXPECT_EQ(m->mBaseInfo["adId"], "ad-1234");
    EXPECT_EQ(m->mGoogleId, "ad-1234");
    EXPECT_EQ(calls, 1);
}

TEST_F(ManagerTest, EmptyAdvertisingIdAnswerStillFinishesAtTheTimeOut) {
    test::AndroidHost host(R"({"osVersion":"13"})");
    WriteSettings({{"server", "http://127.0.0.1:1"}, {"googleAdIdTimeout", 5}});
    GameSdkManager* m = GameSdkManager::Instance();
    // An empty id counts as no answer: after one second the manager is still waiting, and the
    // time-out ends the start with "unavailable".
    host.AnswerAdId("");
    engine::Engine::Advance(1, 0.1f);
    EXPECT_FALSE(m->initFinished());
    engine::Engine::Advance(4.2, 0.1f);
    EXPECT_TRUE(m->initFinished());
    EXPECT_EQ(m->mBaseInfo["adId"], "unavailable");
}

TEST_F(ManagerTest, OffAndroidTheBaseInfoIsTheFixedRecordWhateverTheLocale) {
    // The file must exist before the manager starts, because the user id in the expected record is
    // read from it.
    std::ofstream(dir / "device_id") << "0123456789abcdef0123456789abcdef\n";
    engine::Application::SetIdentity("com.quokka.spinner", "1.2.0");
    engine::SystemInfo::SetDeviceModel("Desk 7");
    ::setenv("LC_ALL", "pt_BR.UTF-8", 1);
    GameSdkManager* m = GameSdkManager::Instance();
    ::unsetenv("LC_ALL");
    EXPECT_FALSE(m->mOnAndroid);
    // Comparing the dumped text also fixes the order of the fields. The Brazilian locale leaves
    // country and language at "cn" and "zh", and versionCode stays "1" although the version name
    // is 1.2.0.
    EXPECT_EQ(
        m->mBaseInfo.dump(),
        R"({"country":"cn","language":"zh","osVersion":"macOS","rom":"macOS",)"
        R"("userId":"0123456789abcdef0123456789abcdef","phoneModel":"Desk 7","phoneOrTablet":1,)"
        R"("adId":"unavailable","packageName":"com.quokka.spinner","versionName":"1.2.0","versionCode":"1"})");
}

TEST_F(ManagerTest, OnAndroidTheHostGivesBaseInfoAndTheAdvertisingIdByName) {
    test::AndroidHost host(
        R"({"country":"br","language":"pt","osVersion":"13","rom":"MIUI 14","userId":"a-1","phoneModel":"M2",)"
        R"("phoneOrTablet":1,"adId":"","packageName":"com.quokka.spinner","versionName":"1.0","versionCode":"7"})");
    // The package name from the settings wins over the one the host reports, as the check of
    // "com.quokka.sdk" below shows.
    WriteSettings({{"server", "http://127.0.0.1:1"}, {"androidSdkPackageName", "com.quokka.sdk"}});
    int calls = 0;
    GameSdkManager* m = GameSdkManager::Instance();
    m->AddInitFinishedListener([&] { ++calls; });
    EXPECT_TRUE(m->mOnAndroid);
    EXPECT_EQ(host.Calls(), (std::vector<std::string>{"getBaseInfos", "requestGoogleAdId"}));
    EXPECT_TRUE(host.ActivityFirst());
    // The host is given the names of an object and a method to call back. The first must equal the
    // name of the manager's game object, or the answer would not find it.
    EXPECT_EQ(host.AdIdRequest(), (std::vector<std::string>{"GameSdkManager", "OnGoogleAdId"}));
    // The system version gets a prefix, "13" becoming "android-13", while other values such as
    // "rom" are passed on unchanged.
    EXPECT_EQ(m->mBaseInfo["osVersion"], "android-13");
    EXPECT_EQ(m->mBaseInfo["rom"], "MIUI 14");
    EXPECT_EQ(m->mBaseInfo["country"], "br");
    EXPECT_EQ(m->mBaseInfo["packageName"], "com.quokka.sdk");
    EXPECT_EQ(m->mBaseInfo["adId"], "unavailable");
    EXPECT_FALSE(m->initFinished()) << "waiting for the host";
    EXPECT_EQ(calls, 0);

    host.AnswerAdId("ad-77");
    Frames(1);
    EXPECT_TRUE(m->initFinished());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m->mBaseInfo["adId"], "ad-77");
    // Clearing mData19 lets the record be built again from the present base info, which now holds
    // the id from the host.
    m->mData19.reset();
    m->Protocol19();
    // No frame runs after Protocol19, so the new record is still the last one in the write queue.
    std::string record = m->mScheduler->mWriteQueue.back();
    EXPECT_NE(
        record.find(R"("ai":"ad-77","os":"android-13","rm":"MIUI 14","md":"M2","mp":1,"sm":"br","la":"pt")"),
        std::string::npos)
        << record;
}

TEST_F(ManagerTest, AnAndroidHostAnswerThatIsNotAnObjectKeepsTheRecordsWhole) {
    test::AndroidHost host("not json");
    GameSdkManager* m = GameSdkManager::Instance();
    EXPECT_TRUE(Logged("the host's base infos are not a JSON object: not json"));
    // With no version from the host, just the prefix remains, and the user id falls back to the
    // device identifier.
    EXPECT_EQ(m->mBaseInfo["osVersion"], "android-");
    EXPECT_EQ(m->mBaseInfo["userId"], engine::SystemInfo::DeviceUniqueIdentifier());
    host.AnswerAdId("ad-1");
    Frames(1);
    EXPECT_TRUE(m->initFinished());
}

TEST_F(ManagerTest, VersionCodesAndInstallKeys) {
    // The parts are joined in base 1000: "1.2.3" gives (1 * 1000 + 2) * 1000 + 3 = 1002003.
    // Missing parts are not filled in, so "2" gives 2 and "1.0" gives 1000. A part that is no
    // number counts as 0, and spaces are ignored.
    struct {
        const char* name;
        int code;
    } cases[] = {{"1.2.3", 1002003}, {"1.0", 1000}, {"2", 2},        {"1.10.2", 1010002},
                 {"1.x.3", 1000003}, {"", 0},       {" 1 . 2", 1002}};
    for (auto& c : cases)
        EXPECT_EQ(GameSdkManager::GetAppVersionCode(c.name), c.code) << c.name;

    engine::Application::SetIdentity("com.quokka.spinner", "1.0");
    SetLocalTime(2026, 3, 1);
    GameSdkManager* m = GameSdkManager::Instance();
    EXPECT_EQ(PlayerPrefs::GetInt("first_app_version_code"), 1000);
    EXPECT_EQ(PlayerPrefs::GetInt("install_days"), 1);
    // The date is stored as month, day and year without leading zeros.
    EXPECT_EQ(PlayerPrefs::GetString("install_date"), "3/1/2026");

    engine::Application::SetIdentity("com.quokka.spinner", "1.1");
    // From noon on 1 March to one o'clock on 4 March is less than three full days, yet the count
    // becomes 4: calendar days are counted, and the install day is day 1.
    SetLocalTime(2026, 3, 4, 1);
    // Called directly in place of a second launch. The former current version, 1000, moves to the
    // last version, 1001 becomes the current one, and the first version stays.
    m->CheckInstallInfo();
    EXPECT_EQ(PlayerPrefs::GetInt("last_app_version_code"), 1000);
    EXPECT_EQ(PlayerPrefs::GetInt("current_app_version_code"), 1001);
    EXPECT_EQ(PlayerPrefs::GetInt("first_app_version_code"), 1000);
    EXPECT_EQ(PlayerPrefs::GetInt("install_days"), 4);
    // The device clock set back never lowers the count.
    SetLocalTime(2026, 3, 2);
    m->CheckInstallInfo();
    EXPECT_EQ(PlayerPrefs::GetInt("install_days"), 4);
}

TEST_F(ManagerTest, UpgradeAnswerIsFixedAtTheFirstQuestion) {
    engine::Application::SetIdentity("com.quokka.spinner", "1.1");
    GameSdkManager* m = GameSdkManager::Instance();
    // The install began with 1.1, which is below 1.2 but not below 1.0, so the answers for "x" and
    // "y" differ. The answer is stored under the name and the version.
    EXPECT_TRUE(m->IsUpgradeUser("x", "1.2", false));
    EXPECT_EQ(PlayerPrefs::GetInt("upgrade_x_1.2", -1), 1);
    EXPECT_FALSE(m->IsUpgradeUser("y", "1.0", false));
    // A stored answer beats the third argument: "y" was answered with false before and stays
    // false.
    EXPECT_FALSE(m->IsUpgradeUser("y", "1.0", true));
    // With no stored answer the third argument decides when it is true, and nothing is written, so
    // the question remains open.
    EXPECT_TRUE(m->IsUpgradeUser("z", "1.0", true));
    EXPECT_FALSE(PlayerPrefs::HasKey("upgrade_z_1.0"));
}

TEST_F(ManagerTest, MissingConfigurationRaises) {
    std::string root = engine::Resources::Root();
    // The test's own directory holds no configuration, so the start must fail with a clear
    // message.
    engine::Resources::SetRoot(dir.string());
    try {
        GameSdkManager::Instance();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot load GameSDK/Resources/config.json");
    }
    // The root applies to the whole process, so it is put back for the tests that follow.
    engine::Resources::SetRoot(root);
    // The instance remains after the exception, but it never reports a finished initialisation.
    EXPECT_FALSE(GameSdkManager::Existing()->initFinished());
}

TEST_F(ManagerTest, DeploymentSecretsComeFromSettingsAndEnvironmentAndStayOutOfTheLog) {
    // Three sources meet here: the token and postTimeout come from the file, the key from the
    // environment, and the limit keeps its default of 20 because its variable is not a number.
    WriteSettings({{"server", "http://127.0.0.1:1"}, {"token", "tok-from-file"}, {"postTimeout", 3}});
    ::setenv("QUOKKA_GAMESDK_KEY", "EnvKey12", 1);
    ::setenv("QUOKKA_GAMESDK_MULTIPLEDATALIMIT", "not a number", 1);
    GameSdkManager* m = GameSdkManager::Instance();
    ::unsetenv("QUOKKA_GAMESDK_KEY");
    ::unsetenv("QUOKKA_GAMESDK_MULTIPLEDATALIMIT");
    EXPECT_EQ(m->mServerPath, "http://127.0.0.1:1/quokka-spinner/tok-from-file/");
    EXPECT_EQ(m->mDesKey, "EnvKey12");
    EXPECT_EQ(m->mPostDataTimeoutSeconds, 3);
    EXPECT_EQ(m->mMultipleDataLimit, 20);
    EXPECT_TRUE(Logged("QUOKKA_GAMESDK_MULTIPLEDATALIMIT does not hold a value of the right kind"));
    // The logged command contains the server path, which includes the token, so this is where a
    // secret could reach the log.
    m->LogCurlCommand(Json{{"pn", 4}});
    Frames(2);
    EXPECT_TRUE(Logged("curl 'http://127.0.0.1:1/quokka-spinner/***/"));
    EXPECT_FALSE(Logged("tok-from-file"));
    EXPECT_FALSE(Logged("EnvKey12"));
}

TEST_F(ManagerTest, AShortTokenIsMaskedInItsOwnSegmentOnly) {
    // The token is one letter that also occurs in the address and in "spinner". Replacing it as
    // plain text would damage both, so just the path segment that holds the token may be masked.
    WriteSettings({{"server", "http://127.0.0.1:1/e"}, {"token", "e"}});
    GameSdkManager* m = GameSdkManager::Instance();
    m->LogCurlCommand(Json{{"pn", 4}});
    EXPECT_TRUE(Logged("curl 'http://127.0.0.1:1/e/quokka-spinner/***/"));
    EXPECT_FALSE(Logged("spinn***r"));
}

TEST_F(ManagerTest, NumbersOutOfRangeInTheSettingsAreRefusedWithALine) {
    // 1e100 does not fit a 32-bit integer, so the default of 10 is kept and a line is logged. 7.9
    // is in range and is cut to 7.
    WriteSettings({{"server", "http://127.0.0.1:1"}, {"postTimeout", 1e100}, {"googleAdIdTimeout", 7.9}});
    GameSdkManager* m = GameSdkManager::Instance();
    EXPECT_EQ(m->mPostDataTimeoutSeconds, 10);
    EXPECT_EQ(m->mGoogleAdIdTimeoutSeconds, 7);
    EXPECT_TRUE(Logged("GameSdkConfig: setting \"postTimeout\" is out of range (1e+100); 10 is used"));

    struct Case {
        Json value;
        int32_t expected;
    };
    // The cases sit on both sides of the 32-bit limits, with -1 as the fallback. The fraction is
    // cut before the range counts: -2147483648.9 becomes the smallest integer and is accepted,
    // while -2147483649.0 is refused. NaN and the string "25" give the fallback too.
    for (const Case& c :
         {Case{2147483647, 2147483647}, Case{-2147483648LL, -2147483648LL}, Case{2147483648LL, -1},
          Case{18446744073709551615ULL, -1}, Case{-2147483649.0, -1}, Case{-2147483648.9, -2147483647 - 1},
          Case{std::numeric_limits<double>::quiet_NaN(), -1}, Case{"25", -1}}) {
        Json config = {{"n", c.value}};
        EXPECT_EQ(GameSdkManager::ConfigInt(config, "n", -1), c.expected) << c.value.dump();
    }
}

TEST_F(ManagerTest, BodiesAreEncipheredOnlyForAnEncipheringServer) {
    GameSdkManager* m = GameSdkManager::Instance();
    Json rec{{"pn", 4}, {"op", "x"}};
    EXPECT_EQ(m->JsonToData(rec), R"([{"pn":4,"op":"x"}])");
    // Several records share one array, with a line feed after each comma.
    EXPECT_EQ(m->JsonToData(std::vector<Json>{rec, rec}),
              "[{\"pn\":4,\"op\":\"x\"},\n{\"pn\":4,\"op\":\"x\"}]");
    // One more than the limit of 20; the call must throw and not send a shortened list.
    std::vector<Json> many(21, rec);
    try {
        m->JsonToData(many);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Too much data: count=21, the limit is 20");
    }
    // The choice between plain and enciphered text follows mServer at the time of the call, so
    // changing the field is enough here.
    m->mServer = "http://127.0.0.1:1/e";
    std::string body = m->JsonToData(rec);
    EXPECT_NE(body.front(), '[');
    EXPECT_EQ(gamesdk::Cipher::GetString(gamesdk::Cipher::DecryptDES(
                  gamesdk::Cipher::BytesFromBase64String(body, false), std::string_view(m->mDesKey))),
              R"([{"pn":4,"op":"x"}])");
    // A key the cipher refuses gives an empty body rather than plain text.
    m->mDesKey = "short";
    EXPECT_EQ(m->JsonToData(rec), "");
}
