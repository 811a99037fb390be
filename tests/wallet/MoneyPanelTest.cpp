#include <gtest/gtest.h>

#include "board/RewardCollect.h"
#include "core/GameObjContainer.h"
#include "scenes/PanelScenes.h"
#include "support/PanelFixture.h"
#include "wallet/MoneyPanel.h"

using namespace quokka;
using namespace quokka::engine;
using wallet::MoneyPanel;

namespace {

TEST(MoneyFormats, CashAndCoinPatterns) {
    struct Cash {
        float value;
        const char* shown;
    } cash[] = {{12.5f, "12.50"},
                {12, "12"},
                {15000, "15.00k"},
                {10000, "10000"},
                {0, "0"},
                {0.01f, "0.01"},
                {149.98f, "149.98"},
                {62.5f, "62.50"},
                // Half cents round up as written, not to the even neighbour of the binary value.
                {0.125f, "0.13"},
                {0.145f, "0.15"},
                {9.995f, "10.00"},
                {12125, "12.13k"}};
    for (const Cash& c : cash)
        EXPECT_EQ(MoneyPanel::GetMoneyStr(c.value), c.shown) << c.value;
    struct Coin {
        int value;
        const char* shown;
    } coins[] = {{0, "0"},           {9999, "9999"},        {10000, "10.00K"},
                 {12340, "12.34K"},  {999999, "1000.00K"},  {1000000, "1.00M"},
                 {2500000, "2.50M"}, {99999999, "100.00M"}, {12125, "12.13K"},
                 {12375, "12.38K"},  {99995, "100.00K"},    {2345000, "2.35M"}};
    for (const Coin& c : coins)
        EXPECT_EQ(MoneyPanel::GetCoinStr(c.value), c.shown) << c.value;
}

class MoneyPanelTest : public test::PanelFixture {
protected:
    SceneObject* root = nullptr;
    MoneyPanel* panel = nullptr;

    void SetUp() override {
        PanelFixture::SetUp();
        root = scenes::BuildMoneyPanel(canvas);
        panel = root->GetComponent<MoneyPanel>();
        Step();
    }
    static int Flying(const std::vector<Ref<SceneObject>>& pool) {
        int n = 0;
        for (auto& label : pool)
            n += label->activeSelf() ? 1 : 0;
        return n;
    }
    static std::string LabelText(SceneObject* label) {
        return label->GetComponent<core::GameObjContainer>()->GetGameObj(0)->GetComponent<Text>()->text;
    }
};

// Portuguese shows five times the stored cash: 12.5 becomes R$62.50, and with 2.5 more, 15 becomes
// R$75. Coins are not converted. The wallet's own changes redraw the texts without a call from the
// test.
TEST_F(MoneyPanelTest, BalancesFollowTheWalletInEnglishAndPortuguese) {
    EXPECT_EQ(panel->cashText->text, "$0");
    EXPECT_EQ(panel->coinText->text, "0");
    Wallet().AddCash(12.5f);
    Wallet().AddCoin(12340);
    EXPECT_EQ(panel->cashText->text, "$12.50");
    EXPECT_EQ(panel->coinText->text, "12.34K");
    // The language panel redraws the balances after a change.
    ui::LanguageCtrl::sInstance->ChangeLanguage(ui::Portuguese);
    panel->UpdateGoldInfo();
    EXPECT_EQ(panel->cashText->text, "R$62.50");
    EXPECT_EQ(panel->coinText->text, "12.34K");
    Wallet().AddCash(2.5f);
    EXPECT_EQ(panel->cashText->text, "R$75");
}

// The flag is static and nothing watches it: the button changes only once UpdateUserType or
// ShowSelf reads the flag again.
TEST_F(MoneyPanelTest, TheCashButtonIsForMoneyUsersOnly) {
    EXPECT_FALSE(panel->cashBtn->gameObject()->activeSelf());
    EXPECT_TRUE(panel->coinBtn->gameObject()->activeSelf());
    core::GameMain::IsMoneyUser = true;
    wallet::MoneyPanel::s_Instance->UpdateUserType();
    EXPECT_TRUE(panel->cashBtn->gameObject()->activeSelf());
    panel->HideSelf();
    EXPECT_FALSE(panel->cashBtn->gameObject()->activeSelf());
    EXPECT_FALSE(panel->coinBtn->gameObject()->activeSelf());
    // ShowSelf only follows the user type: the coin button stays as HideSelf left it.
    panel->ShowSelf();
    EXPECT_TRUE(panel->cashBtn->gameObject()->activeSelf());
    EXPECT_FALSE(panel->coinBtn->gameObject()->activeSelf());
    core::GameMain::IsMoneyUser = false;
    panel->ShowSelf();
    EXPECT_FALSE(panel->cashBtn->gameObject()->activeSelf());
}

// Kind 2 is coins: it uses cachePool2 and flies to coinBtnPos. The caller passes the bare amount
// and the panel adds the plus sign.
TEST_F(MoneyPanelTest, ALabelStartsAboveTheCollectorAndLandsOnItsBalance) {
    // The screen's centre is the canvas origin; the label starts 50 pixels higher.
    panel->FlyEffect(2, {540, 960, 3}, "25");
    ASSERT_EQ(panel->cachePool2.size(), 1u);
    SceneObject* label = panel->cachePool2[0].get();
    EXPECT_TRUE(label->activeSelf());
    EXPECT_EQ(LabelText(label), "+25");
    Vec3 start = label->transform().position();
    EXPECT_NEAR(start.x, 0, 1e-3);
    EXPECT_NEAR(start.y, 50, 1e-3);
    EXPECT_EQ(label->transform().parent(), panel->flyCloneEffect2->transform().parent());
    Vec3 goal = panel->coinBtnPos->transform().position();
    Run(0.45);
    EXPECT_NEAR(label->transform().position().y, 50, 1e-3) << "it waits half a second";
    // The two runs add up to 0.55 seconds, just past the half-second wait, so the label must
    // already be nearer to its goal.
    Run(0.1);
    EXPECT_LT(Vec3::Distance(label->transform().position(), goal), Vec3::Distance(start, goal));
    ASSERT_TRUE(RunUntil([&] { return !label->activeSelf(); }, 10));
    // The landing is compared exactly, not within a tolerance, so the flight has to end on the
    // goal itself.
    EXPECT_EQ(label->transform().position().x, goal.x);
    EXPECT_EQ(label->transform().position().y, goal.y);
    EXPECT_EQ(MoneyPanel::effectObjCount, 0);
    EXPECT_TRUE(panel->cachePool1.empty()) << "coins use their own pool";
}

// The limit is shared by both kinds. The first 20 of the 25 alternating calls fill ten labels in
// each pool, and the other five are dropped, not queued.
TEST_F(MoneyPanelTest, AtMostTwentyLabelsFlyAndFinishedOnesAreReused) {
    for (int i = 0; i < 25; ++i)
        panel->FlyEffect(i % 2 ? 2 : 1, {100.0f + i, 300, 0}, std::to_string(i));
    EXPECT_EQ(MoneyPanel::effectObjCount, 20);
    EXPECT_EQ(Flying(panel->cachePool1) + Flying(panel->cachePool2), 20);
    size_t made = panel->cachePool1.size() + panel->cachePool2.size();
    EXPECT_EQ(made, 20u) << "the 21st and later payouts make no label";
    ASSERT_TRUE(RunUntil([] { return MoneyPanel::effectObjCount == 0; }, 20));
    EXPECT_EQ(Flying(panel->cachePool1) + Flying(panel->cachePool2), 0);

    // A second burst flies the same objects.
    std::vector<SceneObject*> before;
    for (auto* pool : {&panel->cachePool1, &panel->cachePool2})
        for (auto& label : *pool)
            before.push_back(label.get());
    for (int i = 0; i < 30; ++i)
        panel->FlyEffect(1, {200, 200, 0}, "0.05");
    EXPECT_EQ(MoneyPanel::effectObjCount, 20);
    EXPECT_EQ(Flying(panel->cachePool1), 20);
    // Ten cash labels exist already, so 20 in flight need ten more. Without reuse the pool would
    // grow to 30; the bound leaves room for one spare.
    EXPECT_LE(panel->cachePool1.size(), 21u);
    for (SceneObject* label : before)
        EXPECT_FALSE(label->IsDestroyed());
    for (auto& label : panel->cachePool1)
        EXPECT_EQ(LabelText(label.get()), "+0.05");
}

TEST_F(MoneyPanelTest, HidingThePanelMidFlightFreesItsLabels) {
    for (int i = 0; i < 5; ++i)
        panel->FlyEffect(1, {300, 300, 0}, "1");
    EXPECT_EQ(MoneyPanel::effectObjCount, 5);
    // No frame runs between hiding and the checks, so the labels must be released at once.
    root->SetActive(false);
    EXPECT_EQ(MoneyPanel::effectObjCount, 0);
    EXPECT_EQ(Flying(panel->cachePool1), 0);
    root->SetActive(true);
    // If the five interrupted labels still held their places, only 15 of these 20 could fly.
    for (int i = 0; i < 20; ++i)
        panel->FlyEffect(1, {300, 300, 0}, "1");
    EXPECT_EQ(MoneyPanel::effectObjCount, 20);
}

TEST_F(MoneyPanelTest, TheWalletCallbackOutlivingThePanelDoesNothing) {
    Engine::Destroy(root);
    Step();
    Wallet().AddCash(1);
    Wallet().AddCoin(5);
    // A hole still pays; its label has no panel to fly on.
    auto* hole = SceneObject::Create("Hole")->AddComponent<board::RewardCollect>();
    hole->ratio = 5;
    hole->CollectReward(0);
    EXPECT_FALSE(wallet::MoneyPanel::s_Instance) << "the panel's instance goes with it";
    // Five coins were added directly and the hole with ratio 5 pays five more, which shows the
    // reward does not depend on the panel.
    EXPECT_EQ(Wallet().GetCoin(), 10);
    EXPECT_EQ(Engine::ExceptionCount(), 0);
}

} // namespace
