#include <gtest/gtest.h>

#include "ads/AdCtrl.h"
#include "ads/AdsManager.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Media.h"
#include "engine/scene/Time.h"
#include "engine/scene/UI.h"
#include "platform/AdNetwork.h"
#include "productreward/FloatMsg.h"
#include "productreward/ProductRewardPanel.h"
#include "productreward/SpinDraw.h"
#include "scenes/ProductRewardScene.h"
#include "support/GameFixture.h"
#include "wallet/NetErrorPanel.h"

using namespace quokka;
using namespace quokka::engine;
using productreward::FloatMsg;
using productreward::ProductRewardCtrl;
using productreward::ProductRewardPanel;
using productreward::SpinDraw;

namespace {
constexpr const char* kSpinCount = "product_reward_spin_count";

class LuckySpin : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Debug::SetEnabled(false);
        ui::LanguageCtrl::Init();
        ProductRewardCtrl::Init();
        // The countdown to the next day is measured from this time, so it is set to the fixture's
        // current clock.
        core::PropCtrl::s_LastRewardTime = sNow;
        SceneManager::Register("main", [] { SceneObject::Create("MainMarker"); });
    }

    // Builds the screen and lets its components start.
    void Open() {
        SceneManager::Register(ProductRewardPanel::kSceneName, [] { scenes::BuildProductRewardScene(); });
        SceneManager::LoadScene(ProductRewardPanel::kSceneName);
        Engine::Frame(0.02f);
        panel = SceneObject::Find("ProductRewardPanel")->GetComponent<ProductRewardPanel>();
        wheel = panel->spinDrawObj;
    }
    ProductRewardCtrl& Ctrl() { return *ProductRewardCtrl::Instance(); }

    // Only this wheel position can be drawn (an all-zero list draws position 0).
    void OnlyPosition(int position) {
        for (size_t i = 0; i < Ctrl().spinWeightList.size(); ++i)
            Ctrl().spinWeightList[i].weight = static_cast<int>(i) == position ? 10 : 0;
    }
    // The limit is in simulated seconds, not real ones. The condition is called again after the
    // loop, so it must be repeatable. A failed ASSERT here leaves only this helper; the calling
    // test goes on.
    void RunUntil(const std::function<bool()>& done, double limit = 30) {
        for (double t = 0; t < limit && !done(); t += 0.02)
            Engine::Frame(0.02f);
        ASSERT_TRUE(done());
    }
    Vec3 PositionOf(int wheelPosition) {
        return wheel->rewardTransList[wheelPosition]->transform().position();
    }
    // Null counts as not shown, and an object under a hidden parent is not shown even if it is
    // active itself.
    static bool Shown(SceneObject* o) { return o && o->activeInHierarchy(); }
    static bool Shown(Component* c) { return c && c->gameObject()->activeInHierarchy(); }

    ProductRewardPanel* panel = nullptr;
    SpinDraw* wheel = nullptr;
};
} // namespace

TEST(LuckySpinText, LeftTimeAndAmounts) {
    // Hours appear only from 3600 seconds on. 79199 is 21 * 3600 + 59 * 60 + 59, one second short
    // of 22 hours.
    EXPECT_EQ(ProductRewardPanel::GetLeftTimeStr(59), "00:59");
    EXPECT_EQ(ProductRewardPanel::GetLeftTimeStr(3599), "59:59");
    EXPECT_EQ(ProductRewardPanel::GetLeftTimeStr(3600), "01:00:00");
    EXPECT_EQ(ProductRewardPanel::GetLeftTimeStr(79199), "21:59:59");
    // Amounts are in tenths, and a zero after the point is dropped: 10 gives 1, not 1.0.
    EXPECT_EQ(ProductRewardPanel::TenthsStr(10), "1");
    EXPECT_EQ(ProductRewardPanel::TenthsStr(1), "0.1");
    EXPECT_EQ(ProductRewardPanel::TenthsStr(34), "3.4");
    EXPECT_EQ(ProductRewardPanel::TenthsStr(0), "0");
}

TEST(LuckySpinText, WheelStepsAndLuckTargets) {
    SpinDraw draw;
    draw.spinCircleCount = 2;
    // Two full circles of eight make 16 steps, and going forward from 3 to 1 adds (1 - 3 + 8) % 8
    // = 6, which makes 22. A target equal to the start adds nothing.
    EXPECT_EQ(draw.StepsTo(3, 1), 22);
    EXPECT_EQ(draw.StepsTo(0, 0), 16);
    EXPECT_EQ(draw.StepsTo(7, 0), 17);
    draw.spinCircleCount = 0;
    EXPECT_EQ(draw.StepsTo(1, 3), 2);

    // The targets are exchanged when the first is nearer than the second, so the first highlight
    // gets the longer way. From 6, target 2 is 4 steps ahead and target 5 is 7 steps ahead, so the
    // pair becomes 5, 2.
    struct Case {
        int current, t1, t2, first, second;
    } cases[] = {
        {0, 2, 5, 5, 2}, // d1 2 < d2 13: exchanged
        {6, 2, 5, 5, 2}, // d1 4 < d2 7
        {3, 2, 1, 2, 1}, // d1 7, d2 6: kept
        {4, 4, 0, 0, 4}, // d1 0 < d2 4
    };
    for (const Case& c : cases) {
        auto [a, b] = SpinDraw::LuckTargets(c.current, c.t1, c.t2);
        EXPECT_EQ(a, c.first) << c.current << " " << c.t1 << " " << c.t2;
        EXPECT_EQ(b, c.second) << c.current << " " << c.t1 << " " << c.t2;
    }
}

TEST_F(LuckySpin, SpinButtonRunsFreeThenVideoThenCountsDownToTheNextDay) {
    Open();
    ASSERT_EQ(PlayerPrefs::GetInt(kSpinCount, 0), 7);
    EXPECT_TRUE(Shown(panel->spinBtn));
    EXPECT_TRUE(Shown(panel->freeSpinPart));
    EXPECT_FALSE(Shown(panel->adSpinPart));
    EXPECT_FALSE(Shown(panel->greyBtn));

    OnlyPosition(3);
    ASSERT_TRUE(panel->spinBtn->Click());
    EXPECT_TRUE(wheel->isSpining);
    EXPECT_TRUE(Shown(panel->maskPanel));
    // The spin is used up when the wheel starts, not when the prize is paid.
    EXPECT_EQ(PlayerPrefs::GetInt(kSpinCount, 0), 6);
    RunUntil([&] { return !wheel->isSpining; });
    EXPECT_FALSE(Shown(panel->maskPanel));
    EXPECT_TRUE(Shown(panel->adSpinPart));
    EXPECT_FALSE(Shown(panel->freeSpinPart));

    // Six video spins later the button is greyed out.
    for (int i = 0; i < 6; ++i)
        Ctrl().OnUseSpinCount();
    // The spins were used directly on the controller, so the buttons have to be refreshed by hand.
    panel->UpdateSpin();
    EXPECT_FALSE(Shown(panel->spinBtn));
    EXPECT_TRUE(Shown(panel->greyBtn));
    int left = core::PropCtrl::GetRewardLeftTime();
    EXPECT_EQ(panel->nextSpinText->text, "Next in " + ProductRewardPanel::GetLeftTimeStr(left));
    // At least an hour must remain, or the text would have the short form and the length check
    // below would not fit.
    EXPECT_GE(left, 3600);
    EXPECT_EQ(panel->nextSpinText->text.size(), std::string("Next in 00:00:00").size());

    // Leaves 61 seconds on the clock. The frames that follow only give the label time to refresh;
    // they are needed after each clock change.
    AdvanceClock(left - 61);
    Engine::Advance(0.25, 0.05f);
    EXPECT_EQ(panel->nextSpinText->text, "Next in 01:01");
    AdvanceClock(1);
    Engine::Advance(0.25, 0.05f);
    EXPECT_EQ(panel->nextSpinText->text, "Next in 01:00");
    AdvanceClock(60);
    Engine::Advance(0.25, 0.05f);
    EXPECT_EQ(panel->nextSpinText->text, "Next in 00:00");
    EXPECT_FALSE(panel->nextSpinCor.IsRunning());
    // The countdown does not bring the button back by itself.
    EXPECT_TRUE(Shown(panel->greyBtn));
}

TEST_F(LuckySpin, VideoSpinWithoutAnAdPolicyUsesNoSpin) {
    // This fixture creates no ad controller, so a video spin has nothing to play and must leave
    // both the wheel and the count untouched.
    Open();
    Ctrl().OnUseSpinCount();
    panel->UpdateSpin();
    ASSERT_TRUE(Shown(panel->adSpinPart));
    panel->spinBtn->Click();
    EXPECT_FALSE(wheel->isSpining);
    EXPECT_EQ(PlayerPrefs::GetInt(kSpinCount, 0), 6);
}

// The ad policy on the simulated network, on a clock that moves with the frames.
class LuckySpinWithAds : public LuckySpin {
protected:
    void SetUp() override {
        LuckySpin::SetUp();
        platform::AdNetwork::Settings net;
        net.manualClock = true;
        net.seed = 5;
        net.initSeconds = 1;
        net.loadSeconds = 2;
        net.fillRate = 1;
        net.rewardedSeconds = 10;
        platform::AdNetwork::Instance().Configure(net);
        ads::AdsManager::sProtocol105Sink = [](const gamesdk::Protocol105Params&) {};
        SceneObject::Create("adctrl")->AddComponent<ads::AdCtrl>();
        Step();
    }
    static void Step(float dt = 0.05f) {
        Engine::Frame(dt);
        platform::AdNetwork::Instance().AdvanceTime(dt);
    }
    void StepUntil(const std::function<bool()>& done, double limit = 30) {
        for (double t = 0; t < limit && !done(); t += 0.05)
            Step();
        ASSERT_TRUE(done());
    }
    static bool ErrorBoxShown() {
        auto* box = wallet::NetErrorPanel::sInstance.get();
        return box && Shown(box->mainObj);
    }
};

TEST_F(LuckySpinWithAds, VideoSpinShowsTheErrorBoxWithoutAVideoAndSpinsAfterAWatchedOne) {
    Open();
    Ctrl().OnUseSpinCount();
    panel->UpdateSpin();
    ASSERT_TRUE(Shown(panel->adSpinPart));
    // Starting takes 1 second and loading 2 more, and the network has been stepped only once so
    // far, so no video can be ready.
    ASSERT_FALSE(ads::AdCtrl::instance->IsLoadedContinueAd());

    // No video yet: the screen's own error box opens and no spin is used.
    EXPECT_FALSE(ErrorBoxShown());
    panel->spinBtn->Click();
    EXPECT_TRUE(ErrorBoxShown());
    EXPECT_FALSE(wheel->isSpining);
    EXPECT_EQ(PlayerPrefs::GetInt(kSpinCount, 0), 6);
    wallet::NetErrorPanel::sInstance->closeBtn->Click();
    EXPECT_FALSE(ErrorBoxShown());

    StepUntil([] { return ads::AdCtrl::instance->IsLoadedContinueAd(); });
    OnlyPosition(3);
    panel->spinBtn->Click();
    EXPECT_TRUE(platform::AdNetwork::Instance().IsFullScreenShowing());
    EXPECT_FALSE(wheel->isSpining) << "the spin waits for the reward";
    // The video lasts 10 seconds, so a limit of 12 leaves a little room for the reward to arrive.
    // Only then is the spin used and the count drops from 6 to 5.
    StepUntil([&] { return wheel->isSpining; }, 12);
    EXPECT_EQ(PlayerPrefs::GetInt(kSpinCount, 0), 5);
    EXPECT_FALSE(ErrorBoxShown());
}

TEST_F(LuckySpin, SpinCoversTheStepsToTheTargetAndPaysIt) {
    Open();
    // Starting away from 0 makes the target lie behind the start, so the way from 3 to 1 has to
    // wrap round the wheel.
    wheel->curPosIndex = 3;
    OnlyPosition(1);
    int product = Ctrl().spinWeightList[1].productID;
    int before = Ctrl().GetHasProductAmount(product);
    panel->spinBtn->Click();
    int covered = 0, last = 3;
    std::vector<int> seen;
    while (wheel->isSpining) {
        Engine::Frame(0.02f);
        // Adds the steps made in this frame; the + 8 and the modulo handle the wrap, so 7 to 0
        // counts as (0 - 7 + 8) % 8 = 1. This holds as long as fewer than eight steps happen in
        // one frame.
        covered += (wheel->curPosIndex - last + 8) % 8;
        last = wheel->curPosIndex;
        // Ends the loop if the wheel never stops: 10000 frames are 200 simulated seconds.
        ASSERT_LT(seen.size(), 10000u);
        seen.push_back(last);
    }
    EXPECT_EQ(covered, 22);
    EXPECT_EQ(wheel->curPosIndex, 1);
    EXPECT_EQ(wheel->selRewardObj->transform().position(), PositionOf(1));
    // An ordinary prize ends in this state; the luck slot ends in RealRewardSelected3 instead.
    EXPECT_EQ(wheel->mainSelAni->CurrentState(), "RealRewardSelected2");

    int won = Ctrl().GetHasProductAmount(product) - before;
    EXPECT_TRUE(won == 10 || won == 1) << won;
    EXPECT_TRUE(Shown(panel->rewardPanel));
    EXPECT_EQ(panel->rewardProductImage->sprite, "product_" + std::to_string(product));
    EXPECT_EQ(panel->productName->text,
              Ctrl().GetProduct(product)->GetName() + "*" + ProductRewardPanel::TenthsStr(won));
}

TEST_F(LuckySpin, RewardDisplayIgnoresClosingDuringItsOpeningAndLeavesWhenNothingIsLeft) {
    Open();
    OnlyPosition(2);
    panel->spinBtn->Click();
    RunUntil([&] { return Shown(panel->rewardPanel); });
    auto* ani = panel->rewardPanel->GetComponent<Animator>();
    EXPECT_EQ(ani->CurrentState(), "RewardObjAppear");
    // The opening animation is still running after 1 second and has ended by 1.3 seconds, so the
    // first click comes too early and the later one counts.
    Engine::Advance(1.0, 0.02f);
    panel->closeShowRewardPanel->Click();
    EXPECT_TRUE(Shown(panel->rewardPanel)) << "closing during the opening animation has no effect";
    Engine::Advance(0.3, 0.02f);
    EXPECT_EQ(ani->CurrentState(), "RewardObjLoop");
    Engine::Advance(1.0, 0.02f);
    // No prize can be won any more (another game version): closing leaves the screen.
    PlayerPrefs::SetInt("game_version", 2);
    panel->closeShowRewardPanel->Click();
    Engine::Frame(0.02f);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "main");
}

TEST_F(LuckySpin, CloseIsIgnoredWhileTheWheelTurns) {
    Open();
    OnlyPosition(4);
    panel->spinBtn->Click();
    panel->closeBtn->Click();
    // The second tap comes before the first spin has ended, so the count falls from 7 to 6 and no
    // further.
    panel->spinBtn->Click();
    Engine::Frame(0.02f);
    EXPECT_EQ(SceneManager::ActiveSceneName(), ProductRewardPanel::kSceneName);
    EXPECT_EQ(PlayerPrefs::GetInt(kSpinCount, 0), 6) << "a tap while spinning uses no spin";
    RunUntil([&] { return !wheel->isSpining; });
    panel->closeBtn->Click();
    Engine::Frame(0.02f);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "main");
}

TEST_F(LuckySpin, LuckSlotSendsTheExchangedHighlightsAndShowsBothPrizesInTurn) {
    Open();
    // Wheel position 0 is the luck slot; the luck draw gives the prize at position 2 first
    // (the only weight), then the one at position 5 (the only row left, drawn from zeros).
    OnlyPosition(0);
    int at2 = Ctrl().spinWeightList[2].productID;
    // The highlights start at position 0, where LuckTargets exchanges targets 2 and 5. The first
    // highlight therefore goes to 5 and the second to 2, and the prizes are shown in that order,
    // the reverse of the draw.
    int at5 = Ctrl().spinWeightList[5].productID;
    Ctrl().luckWeightList = {};
    productreward::CWeight first, second;
    first.productID = at5;
    first.weight = 0;
    second.productID = at2;
    second.weight = 5;
    Ctrl().luckWeightList = {first, second};
    ASSERT_EQ(Ctrl().GetLuckResultID(), std::make_pair(at2, at5));

    panel->spinBtn->Click();
    RunUntil([&] { return wheel->mainSelAni->CurrentState() == "RealRewardSelected3"; });
    // The animator sits on a child; its parent is the object that is shown and moved round the
    // wheel.
    SceneObject* h1 = wheel->mainSelAni1->transform().parent()->gameObject();
    SceneObject* h2 = wheel->mainSelAni2->transform().parent()->gameObject();
    EXPECT_FALSE(Shown(h1));
    RunUntil([&] { return Shown(h1); }, 1.1);
    EXPECT_TRUE(Shown(h2));
    // The first luck highlight moves at once, the second one half a second later.
    Engine::Advance(0.35, 0.02f);
    EXPECT_NE(h1->transform().position(), PositionOf(0));
    EXPECT_EQ(h2->transform().position(), PositionOf(0));

    RunUntil([&] { return Shown(panel->rewardPanel); });
    EXPECT_EQ(h1->transform().position(), PositionOf(5));
    EXPECT_EQ(h2->transform().position(), PositionOf(2));
    EXPECT_EQ(panel->rewardProductImage->sprite, "product_" + std::to_string(at5));
    // The spin counts as running while the first prize is on display and ends only once the second
    // one is shown.
    EXPECT_TRUE(wheel->isSpining);

    // The second prize waits for the first display to close.
    Engine::Advance(3.0, 0.02f);
    EXPECT_EQ(panel->rewardProductImage->sprite, "product_" + std::to_string(at5));
    panel->closeShowRewardPanel->Click();
    RunUntil([&] { return Shown(panel->rewardPanel); }, 1);
    EXPECT_EQ(panel->rewardProductImage->sprite, "product_" + std::to_string(at2));
    EXPECT_FALSE(wheel->isSpining);
}

TEST_F(LuckySpin, GiftsNameAndTickerShowTheCollection) {
    // Saved before the screen is built, which reads both values when it starts. 34 tenths of a
    // 10-piece prize show as 3.4/10 and fill 0.34 of the bar.
    PlayerPrefs::SetInt("product_i_has_2", 34);
    PlayerPrefs::SetString("product_user_name", "Quinn");
    Open();
    core::GameObjContainer* row = panel->giftObjList[0];
    EXPECT_EQ(row->GetGameObj(3)->GetComponent<Text>()->text, "3.4/10");
    EXPECT_FLOAT_EQ(row->GetGameObj(2)->GetComponent<Image>()->fillAmount, 0.34f);
    EXPECT_EQ(row->GetGameObj(0)->GetComponent<Image>()->sprite, "gift_2");
    EXPECT_EQ(row->GetGameObj(1)->GetComponent<Text>()->text, "Smartphone");
    EXPECT_EQ(panel->userNameText->text, "Quinn");
    // Wheel items show their products; the nameless product keeps the scene's picture.
    SceneObject* item1 = wheel->itemRoot->transform().GetChild(1)->gameObject();
    SceneObject* item7 = wheel->itemRoot->transform().GetChild(7)->gameObject();
    ASSERT_EQ(Ctrl().spinWeightList[7].productID, 9);
    EXPECT_EQ(item1->GetComponent<Image>()->sprite,
              "product_" + std::to_string(Ctrl().spinWeightList[1].productID));
    EXPECT_FALSE(item1->GetComponentInChildren<Text>()->text.empty());
    EXPECT_TRUE(item7->GetComponentInChildren<Text>(true)->text.empty());
    EXPECT_TRUE(item7->GetComponent<Image>()->sprite.empty());
    // An amount of -1 leaves out the count that otherwise follows the product, as in *1.
    EXPECT_EQ(FloatMsg::GetUserContent(7, -1), "Quinn just won <color=#00A86B>Cash Voucher</color>");

    // Editing the name.
    panel->openNameBtn->Click();
    EXPECT_TRUE(Shown(panel->namePanel));
    EXPECT_EQ(panel->nameInputField->text, "Quinn");
    panel->nameInputField->Type("Rory");
    panel->confirmNameBtn->Click();
    EXPECT_FALSE(Shown(panel->namePanel));
    EXPECT_EQ(panel->userNameText->text, "Rory");
    EXPECT_EQ(Ctrl().GetUserName(), "Rory");

    // Two messages per name, shuffled; the first is on the head line at once.
    FloatMsg* ticker = panel->floatMsgObj;
    size_t names = Ctrl().nameList.size();
    ASSERT_GT(names, 0u);
    // Two messages per name are queued and one has already gone to the head line, which leaves 2 *
    // names - 1.
    EXPECT_EQ(ticker->contentList.size(), 2 * names - 1);
    EXPECT_NE(ticker->headText->text.find(" just won <color="), std::string::npos);
    EXPECT_EQ(ticker->headText->GetComponent<Animator>()->CurrentState(), "Appear");
    EXPECT_EQ(ticker->tailText->GetComponent<Animator>()->CurrentState(), "DisAppear");
    ticker->PopText("mine");
    // A win is put behind the next waiting message, not at the end of the queue. The two lines
    // take turns every 3 seconds, so the tail shows the waiting message first and the head shows
    // mine after about 6 seconds.
    EXPECT_EQ(ticker->contentList[1], "mine");
    Engine::Advance(3.01, 0.05f);
    EXPECT_EQ(ticker->tailText->GetComponent<Animator>()->CurrentState(), "Appear");
    Engine::Advance(3.01, 0.05f);
    EXPECT_EQ(ticker->headText->text, "mine");
}

TEST_F(LuckySpin, EmptyNameTableEndsTheTickerAndLaterWinsStayQueued) {
    // The ticker makes its messages from the names when the screen starts, so the list is emptied
    // before opening.
    Ctrl().nameList.clear();
    Open();
    FloatMsg* ticker = panel->floatMsgObj;
    Engine::Frame(0.02f);
    Engine::Frame(0.02f);
    // With nothing to show the timer stops for good: a win added later is queued but does not
    // start it again, so the head line stays empty.
    EXPECT_FALSE(ticker->popTimer.IsRunning());
    ticker->PopText("win");
    Engine::Advance(4, 0.1f);
    EXPECT_EQ(ticker->contentList.size(), 1u);
    EXPECT_TRUE(ticker->headText->text.empty());
}

TEST_F(LuckySpin, RandomContentFollowsTheProductList) {
    Open();
    FloatMsg* ticker = panel->floatMsgObj;
    std::map<std::string, int> counts;
    for (int i = 0; i < 18000; ++i)
        counts[ticker->GetRandomContent()]++;
    std::string cash = "<color=" + Ctrl().GetProduct(4)->colorStr + "> $100</color>";
    std::string phone = "<color=" + Ctrl().GetProduct(2)->colorStr + ">Smartphone</color>*1";
    EXPECT_EQ(counts.size(), 7u);
    // The expected shares are 1 in 18 for the cash text and 2 in 9 for the phone. Their standard
    // deviations over 18000 draws are about 31 and 56, so both tolerances leave more than four of
    // them.
    EXPECT_NEAR(counts[cash], 1000, 150);
    EXPECT_NEAR(counts[phone], 4000, 250);
}
