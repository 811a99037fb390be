#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ads/AdCtrl.h"
#include "engine/scene/UI.h"
#include "gamesdk/AppsFlyerTrackerCallbacks.h"
#include "gamesdk/GameSdkManager.h"
#include "scenes/StartScene.h"
#include "support/GameFixture.h"
#include "support/StatsClient.h"
#include "ui/MainMenu.h"
#include "wallet/MoneyPanel.h"

using namespace quokka;
using core::GameMain;
using engine::PlayerPrefs;

namespace {

class GameMainTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        scenes::StartScene::Register();
    }

    // What a new process sees: engine and controllers gone, the same data directory.
    // Each launch's statistics are checked on their own, so the upload queue starts empty.
    void Restart() {
        engine::PlayerPrefs::Save();
        ResetAll();
        std::filesystem::remove(dir / "post_datas.txt");
        engine::Application::SetPersistentDataPath(dir.string());
        ASSERT_TRUE(PlayerPrefs::Open((dir / "prefs.sqlite").string()));
        scenes::StartScene::Register();
    }

    // The event records 103 the statistics client queued, oldest first.
    static std::vector<test::Event103> Events() { return test::QueuedEvents103(); }
    static std::vector<std::string> OpCodes() {
        std::vector<std::string> codes;
        for (auto& e : Events())
            codes.push_back(e.opCode);
        return codes;
    }
    // The attribution SDK delivering an install's conversion data now, as it may long after the start.
    static void DeliverConversionData(const std::string& data) {
        engine::SceneObject* callbacks = engine::SceneObject::Find("AppsFlyerTrackerCallbacks");
        ASSERT_NE(callbacks, nullptr);
        callbacks->GetComponent<gamesdk::AppsFlyerTrackerCallbacks>()->didReceiveConversionData(data);
    }
    static constexpr const char* kCampaign =
        R"({"media_source":"Facebook Ads","campaign":"c1","adset":"s1"})";

    static int CountObjects(const std::string& name) {
        int n = 0;
        for (auto* o : engine::Engine::AllObjects())
            if (o->name == name && !o->IsDestroyed()) ++n;
        return n;
    }

    // The game screen's menu and money panel, each with the cash button that only a
    // money user sees; both started.
    struct CashButtons {
        engine::Button *menu, *money;
        bool Shown() const { return menu->gameObject()->activeSelf() && money->gameObject()->activeSelf(); }
        bool Hidden() const {
            return !menu->gameObject()->activeSelf() && !money->gameObject()->activeSelf();
        }
        void Hide() const {
            menu->gameObject()->SetActive(false);
            money->gameObject()->SetActive(false);
        }
    };
    static CashButtons MakeScreens() {
        auto button = [](const char* name, engine::SceneObject* parent) {
            return engine::SceneObject::Create(name, parent)->AddComponent<engine::Button>();
        };
        auto* menuObj = engine::SceneObject::Create("MainMenu");
        menuObj->SetActive(false);
        auto* menu = menuObj->AddComponent<ui::MainMenu>();
        CashButtons buttons{button("CashOutBtn", menuObj), nullptr};
        menu->cashOutBtn = buttons.menu;
        menuObj->SetActive(true);
        auto* moneyObj = engine::SceneObject::Create("MoneyPanel");
        moneyObj->SetActive(false);
        auto* money = moneyObj->AddComponent<wallet::MoneyPanel>();
        buttons.money = button("CashBtn", moneyObj);
        money->cashBtn = buttons.money;
        moneyObj->SetActive(true);
        engine::Engine::Frame(0.02f);
        return buttons;
    }
};

const std::vector<std::string> kAllSteps = {
    "LanguageCtrl.Init",  "LogicCtrl.Init", "ProductRewardCtrl.Init", "DataMgr.Init", "PropCtrl.InitData",
    "LocalWindfall.Init", "InitSDK"};

} // namespace

TEST_F(GameMainTest, StartSceneRunsTheStartUpInOrderOnAFreshDirectory) {
    engine::SceneManager::LoadScene(scenes::StartScene::kName);

    ASSERT_NE(GameMain::Instance(), nullptr);
    EXPECT_EQ(GameMain::StartupSteps(), kAllSteps);
    EXPECT_FALSE(GameMain::StartupFailed());
    EXPECT_EQ(engine::Application::TargetFrameRate(), 60);
    EXPECT_FALSE(engine::Debug::IsEnabled());

    EXPECT_NE(ui::LanguageCtrl::sInstance, nullptr);
    EXPECT_NE(core::LogicCtrl::sInstance, nullptr);
    EXPECT_NE(productreward::ProductRewardCtrl::sInstance, nullptr);
    EXPECT_NE(wallet::LocalWindfall::Instance, nullptr);

    // First launch: English device, new game day, products refreshed, new-install version.
    EXPECT_EQ(PlayerPrefs::GetInt("player_language", -1), ui::English);
    EXPECT_EQ(PlayerPrefs::GetInt("login_days", 0), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("game_version", 0), 2);
    EXPECT_EQ(PlayerPrefs::GetInt("product_reward_spin_count", 0), 7);
    EXPECT_EQ(PlayerPrefs::GetInt("product_active_day", 0), 1);
    // The new day reached GameMain (ProductRewardCtrl and LogicCtrl existed before PropCtrl ran).
    EXPECT_TRUE(GameMain::Instance()->IsInvoking("LogSecondDayDelay"));

    // InitSDK: organic without attribution data, ad policy object, the game entry reported.
    EXPECT_FALSE(GameMain::IsMoneyUser);
    EXPECT_EQ(CountObjects("adctrl"), 1);
    ads::AdCtrl* adPolicy = nullptr;
    for (auto* o : engine::Engine::AllObjects())
        if (o->name == "adctrl") adPolicy = o->GetComponent<ads::AdCtrl>();
    EXPECT_NE(adPolicy, nullptr) << "the ad policy sits on its own object";
    EXPECT_EQ(OpCodes(), std::vector<std::string>{"shooter_enter"});

    // The object survives scene changes, and the ad policy starts with the next frame.
    engine::SceneManager::Register("Empty", [] {});
    engine::SceneManager::LoadScene("Empty");
    EXPECT_NE(GameMain::Instance(), nullptr);
    engine::Engine::Frame(0.02f);
    EXPECT_EQ(ads::AdCtrl::instance.get(), adPolicy);
    EXPECT_TRUE(ads::AdCtrl::m_isInited);
}

TEST_F(GameMainTest, StartUpOnADirectoryFromAnEarlierRun) {
    engine::SceneManager::LoadScene(scenes::StartScene::kName);
    ASSERT_EQ(GameMain::StartupSteps(), kAllSteps);
    productreward::ProductRewardCtrl::sInstance->OnUseSpinCount();
    wallet::LocalWindfall::Instance->AddCoin(1234);

    // Same game day, and a device language change after the first choice has no effect.
    Restart();
    AdvanceClock(3 * 3600);
    engine::Application::SetSystemLanguage(engine::SystemLanguage::Portuguese);
    engine::SceneManager::LoadScene(scenes::StartScene::kName);
    ASSERT_EQ(GameMain::StartupSteps(), kAllSteps);
    EXPECT_EQ(ui::LanguageCtrl::GetCurLanguage(), ui::English);
    EXPECT_EQ(PlayerPrefs::GetInt("login_days", 0), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("product_reward_spin_count", 0), 6);
    EXPECT_EQ(wallet::LocalWindfall::Instance->GetCoin(), 1234);
    EXPECT_FALSE(GameMain::Instance()->IsInvoking("LogSecondDayDelay"));
    EXPECT_EQ(OpCodes(), std::vector<std::string>{"shooter_enter"});

    // 22 hours after the day began: a new day resets the spins.
    Restart();
    AdvanceClock(19 * 3600);
    engine::SceneManager::LoadScene(scenes::StartScene::kName);
    EXPECT_EQ(PlayerPrefs::GetInt("login_days", 0), 2);
    EXPECT_EQ(PlayerPrefs::GetInt("product_reward_spin_count", 0), 7);
    EXPECT_TRUE(GameMain::Instance()->IsInvoking("LogSecondDayDelay"));
}

TEST_F(GameMainTest, SecondGameMainDestroysItselfAndRunsNothing) {
    engine::SceneManager::LoadScene(scenes::StartScene::kName);
    GameMain* first = GameMain::Instance();
    ASSERT_NE(first, nullptr);

    engine::SceneManager::LoadScene(scenes::StartScene::kName);
    engine::Engine::Frame(0.02f);
    EXPECT_EQ(GameMain::Instance(), first);
    EXPECT_EQ(CountObjects("GameMain"), 1);
    EXPECT_EQ(GameMain::StartupSteps(), kAllSteps);
    EXPECT_EQ(CountObjects("adctrl"), 1);
    EXPECT_EQ(CountObjects("FrameworkMain"), 1);
    EXPECT_EQ(OpCodes().size(), 1u);
}

TEST_F(GameMainTest, BrokenTableStopsStartUpWithTheStepNamed) {
    auto data = dir / "data";
    std::filesystem::copy(QUOKKA_DATA_DIR, data, std::filesystem::copy_options::recursive);
    {
        std::ofstream broken(data / "JsonFile" / "Tamarind_ProductSpin.json", std::ios::trunc);
        broken << "[{\"id\": 1, \"productID\": 1, \"weight\": ";
    }
    engine::Resources::SetRoot(data.string());

    engine::SceneManager::LoadScene(scenes::StartScene::kName);
    EXPECT_TRUE(GameMain::StartupFailed());
    EXPECT_TRUE(GameMain::StartupStoppedByPackagedData());
    EXPECT_EQ(GameMain::StartupSteps(), (std::vector<std::string>{"LanguageCtrl.Init", "LogicCtrl.Init",
                                                                  "ProductRewardCtrl.Init failed"}));
    EXPECT_EQ(productreward::ProductRewardCtrl::sInstance, nullptr);
    EXPECT_EQ(wallet::LocalWindfall::Instance, nullptr);
    EXPECT_EQ(gamesdk::GameSdkManager::Existing(), nullptr) << "the statistics client starts last";
    // Nothing stored was touched by the steps that did not run.
    EXPECT_FALSE(PlayerPrefs::HasKey("login_days"));
    EXPECT_EQ(engine::Engine::ExceptionCount(), 0);
}

TEST_F(GameMainTest, GameEntryReachesTheStatisticsServer) {
    test::LoopbackServer server;
    ASSERT_GT(server.port, 0);
    test::UseStatisticsServer(dir, server.Url());
    engine::SceneManager::LoadScene(scenes::StartScene::kName);
    gamesdk::GameSdkManager* sdk = gamesdk::GameSdkManager::Existing();
    ASSERT_NE(sdk, nullptr);
    EXPECT_TRUE(sdk->initFinished());

    auto entered = [&] {
        for (auto& r : server.Records())
            if (r.value("op", "") == "shooter_enter") return true;
        return false;
    };
    for (int i = 0; i < 2000 && !(entered() && sdk->DeliveredCount() >= 2); ++i) {
        engine::Engine::Frame(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(entered());
    EXPECT_GE(sdk->DeliveredCount(), 2);
    auto records = server.Records();
    // The install's open count goes first, then the game entry with the fields start-up gave.
    EXPECT_EQ(records.front().value("pn", 0), 1);
    for (auto& r : records)
        if (r.value("op", "") == "shooter_enter") {
            EXPECT_EQ(r.value("pn", 0), 4);
            EXPECT_EQ(r.value("oj", "-"), "");
            EXPECT_EQ(r.value("et", "-"), "");
            EXPECT_EQ(r.value("tb", "-"), "");
        }
}

// The channel update asks the statistics client every half second for 50 seconds whether
// the attribution made this install a paid one; a campaign found in time refreshes the screens once.
TEST_F(GameMainTest, LateAttributionMakesAMoneyUserOnlyWithinFiftySeconds) {
    struct Case {
        double deliverAfter;
        bool moneyUser;
    } cases[] = {{10.0, true}, {49.7, true}, {51.0, false}, {55.0, false}};
    for (const auto& c : cases) {
        Restart();
        PlayerPrefs::DeleteKey("appsflyer_data");
        engine::SceneManager::LoadScene(scenes::StartScene::kName);
        EXPECT_FALSE(GameMain::IsMoneyUser);
        CashButtons cash = MakeScreens();
        engine::Engine::Advance(c.deliverAfter, 0.05f);
        // The stand-in delivered the organic install at the first frame; a campaign replaces it.
        EXPECT_TRUE(gamesdk::GameSdkManager::Instance()->IsOrganicUser(false)) << c.deliverAfter;
        DeliverConversionData(kCampaign);
        EXPECT_FALSE(gamesdk::GameSdkManager::Instance()->IsOrganicUser(true)) << c.deliverAfter;
        engine::Engine::Advance(0.6, 0.05f);
        EXPECT_EQ(GameMain::IsMoneyUser, c.moneyUser) << c.deliverAfter;
        // The menu and the money panel are redrawn for the money user, once: buttons
        // hidden by hand afterwards stay hidden.
        EXPECT_EQ(cash.Shown(), c.moneyUser) << c.deliverAfter;
        cash.Hide();
        engine::Engine::Advance(5.0, 0.05f);
        EXPECT_TRUE(cash.Hidden()) << c.deliverAfter;
    }
}

TEST_F(GameMainTest, AMoneyUserAtLaunchStartsNoChannelUpdate) {
    // The campaign came in an earlier run.
    PlayerPrefs::SetString("appsflyer_data", kCampaign);
    engine::SceneManager::LoadScene(scenes::StartScene::kName);
    CashButtons cash = MakeScreens();
    cash.Hide();
    engine::Engine::Advance(2.0, 0.05f);
    EXPECT_TRUE(GameMain::IsMoneyUser);
    EXPECT_TRUE(GameMain::Instance()->IsMoneyModel());
    // A running channel update would have redrawn the screens at its first pass.
    EXPECT_TRUE(cash.Hidden());
}

TEST_F(GameMainTest, OnlineMinutesAreReportedOnFocusLoss) {
    engine::SceneManager::LoadScene(scenes::StartScene::kName);
    ASSERT_EQ(OpCodes(), std::vector<std::string>{"shooter_enter"});

    // A loss before any gain reports nothing.
    engine::Engine::SetApplicationFocus(false);
    EXPECT_EQ(Events().size(), 1u);
    EXPECT_TRUE(GameMain::dLastExitTime.empty());

    engine::Engine::SetApplicationFocus(true);
    AdvanceClock(59);
    engine::Engine::SetApplicationFocus(false);
    EXPECT_EQ(Events().size(), 1u);
    EXPECT_EQ(GameMain::dLastExitTime, std::to_string(sNow.Ticks()));

    engine::Engine::SetApplicationFocus(true);
    AdvanceClock(125.9);
    engine::Engine::SetApplicationFocus(false);
    auto events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].opCode, "shooter_online");
    EXPECT_EQ(events[1].statisticsObject, "2");
    EXPECT_EQ(events[1].entrance, "");
    EXPECT_EQ(events[1].tab, "");
}

TEST_F(GameMainTest, GetGameSecondCountsWholeSecondsFromTheLastCall) {
    EXPECT_EQ(GameMain::GetGameSecond(), 0);
    GameMain::ResetGameSecond();
    AdvanceClock(61.7);
    EXPECT_EQ(GameMain::GetGameSecond(), 61);
    AdvanceClock(3);
    EXPECT_EQ(GameMain::GetGameSecond(), 3);
}

TEST_F(GameMainTest, ABPlanAndUpload103Fields) {
    EXPECT_FALSE(GameMain::IsABPlanB());
    PlayerPrefs::SetInt("ABplan", 2);
    EXPECT_TRUE(GameMain::IsABPlanB());

    // Before start-up has run, the first record starts the statistics client.
    GameMain::Upload103("spin", "1", "home", "tab3");
    auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].opCode, "spin");
    EXPECT_EQ(events[0].statisticsObject, "1");
    EXPECT_EQ(events[0].entrance, "home");
    EXPECT_EQ(events[0].tab, "tab3");
    auto record = test::QueuedRecords(4).at(0);
    EXPECT_EQ(record.value("sr", ""), "1") << "the default result";
    EXPECT_EQ(record.value("ac", "-"), "");
}

TEST_F(GameMainTest, RepeatingDayCheckStartsANewDayWhileRunning) {
    engine::SceneManager::LoadScene(scenes::StartScene::kName);
    GameMain* main = GameMain::Instance();
    main->StartTask(main->CheckRefreshDay());
    AdvanceClock(22 * 3600);
    engine::Engine::Advance(59.0, 0.25f);
    EXPECT_EQ(PlayerPrefs::GetInt("login_days", 0), 1);
    engine::Engine::Advance(1.5, 0.25f);
    EXPECT_EQ(PlayerPrefs::GetInt("login_days", 0), 2);
}

TEST_F(GameMainTest, LogSecondDayScheduledFiveSecondsLater) {
    engine::SceneManager::LoadScene(scenes::StartScene::kName);
    GameMain* main = GameMain::Instance();
    main->CancelInvoke();
    main->LogSecondDay();
    engine::Engine::Advance(4.9, 0.1f);
    EXPECT_TRUE(main->IsInvoking("LogSecondDayDelay"));
    engine::Engine::Advance(0.2, 0.1f);
    EXPECT_FALSE(main->IsInvoking("LogSecondDayDelay"));
}
