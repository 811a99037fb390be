#include <gtest/gtest.h>

#include "scenes/PanelScenes.h"
#include "support/PanelFixture.h"
#include "wallet/CashOutPanel.h"
#include "wallet/MessageBox.h"
#include "wallet/NetErrorPanel.h"
#include "wallet/RedeemPanel.h"

using namespace quokka;
using namespace quokka::engine;

namespace {

class CashOutScreensTest : public test::PanelFixture {
protected:
    SceneObject* redeemRoot = nullptr;
    SceneObject* cashOutRoot = nullptr;
    wallet::CashOutPanel* cashOut = nullptr;
    ui::MainMenu* menu = nullptr;

    void SetUp() override {
        PanelFixture::SetUp();
        redeemRoot = scenes::BuildRedeemPanel(canvas);
        cashOutRoot = scenes::BuildCashOutPanel(canvas);
        cashOut = cashOutRoot->GetComponent<wallet::CashOutPanel>();
        menu = MakeMenu([this](ui::MainMenu* m) {
            m->redeemPanel = redeemRoot;
            m->CashOutPanel_ = cashOutRoot;
        });
        Wallet().AddCash(12.5f);
        Wallet().AddCoin(12345);
        Step();
    }
    Text* RedeemText(const char* name) { return FindObject(redeemRoot, name)->GetComponent<Text>(); }
};

TEST_F(CashOutScreensTest, RedeemShowsProgressInEnglishAndPortuguese) {
    menu->OnShowRedeemPanel();
    EXPECT_TRUE(redeemRoot->activeSelf());
    EXPECT_EQ(RedeemText("CoinProgressText")->text, "12,345/100,000,000");
    EXPECT_EQ(RedeemText("CashProgressText")->text, "12.50/150");
    // The panel is closed and opened again, so the new language is checked on a fresh opening.
    redeemRoot->SetActive(false);
    ui::LanguageCtrl::sInstance->ChangeLanguage(ui::Portuguese);
    menu->OnShowRedeemPanel();
    EXPECT_EQ(RedeemText("CoinProgressText")->text, "12,345/100,000,000");
    // Portuguese multiplies cash by 5, both the balance (12.5 to 62.50) and the goal (150 to 750),
    // so the progress stays the same. Coins are not converted.
    EXPECT_EQ(RedeemText("CashProgressText")->text, "62.50/750");
}

TEST_F(CashOutScreensTest, RedeemButtonsReportAndOpenTheirPartOfTheCashOutScreen) {
    menu->OnShowRedeemPanel();
    Step();
    ASSERT_TRUE(FindButton(redeemRoot, "CoinBtn")->Click());
    EXPECT_TRUE(cashOutRoot->activeSelf());
    EXPECT_TRUE(cashOut->coinPart->activeSelf());
    EXPECT_FALSE(cashOut->cashPart->activeSelf());
    EXPECT_EQ(cashOut->curCoinText->text, "12,345");
    // The bar takes a fraction from 0 to 1, here about 0.00012; the cash bar below stands at about
    // 0.083.
    EXPECT_FLOAT_EQ(cashOut->coinProgress->fillAmount, 12345.0f / 100000000.0f);
    EXPECT_EQ(cashOut->coinMaxText->text, ui::LanguageCtrl::GetWordByKey(506));
    EXPECT_EQ(cashOut->coinDescText->text, ui::LanguageCtrl::GetWordByKey(507));
    Step();
    ASSERT_TRUE(FindButton(cashOutRoot, "CloseBtn")->Click());
    EXPECT_FALSE(cashOutRoot->activeSelf());
    EXPECT_TRUE(redeemRoot->activeSelf()) << "the redeem panel stays under it";

    ASSERT_TRUE(FindButton(redeemRoot, "CashBtn")->Click());
    EXPECT_TRUE(cashOut->cashPart->activeSelf());
    EXPECT_FALSE(cashOut->coinPart->activeSelf());
    EXPECT_EQ(cashOut->curCashText->text, "$12.50");
    EXPECT_FLOAT_EQ(cashOut->cashProgress->fillAmount, 12.5f / 150.0f);
    EXPECT_EQ(cashOut->cashMaxText->text, "Reach $150 to cash out");
    EXPECT_EQ(cashOut->cashDescText->text, ui::LanguageCtrl::GetWordByKey(509));

    auto events = Events();
    // Only the two part buttons report: opening the panel and the close click in between add
    // nothing. Coins send "1" and cash sends "2".
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].opCode, "push_cashout_click");
    EXPECT_EQ(events[0].statisticsObject, "1");
    EXPECT_EQ(events[1].statisticsObject, "2");
    EXPECT_EQ(events[1].entrance, "");

    ASSERT_TRUE(FindButton(redeemRoot, "CloseBtn")->Click());
    EXPECT_FALSE(redeemRoot->activeSelf());
}

TEST_F(CashOutScreensTest, CashInReaisAndAnUnknownPartShowsNothing) {
    ui::LanguageCtrl::sInstance->ChangeLanguage(ui::Portuguese);
    // Part 1 is cash here, although the cash button's event carries "2". The two numberings must
    // not be mixed.
    menu->ShowCashOutPanel(1);
    EXPECT_EQ(cashOut->curCashText->text, "R$62.50");
    EXPECT_EQ(cashOut->cashMaxText->text, "Alcance R$750 para sacar");
    // A part number that matches neither still opens the screen, and it also hides the cash part
    // left visible by the call before.
    menu->ShowCashOutPanel(3);
    EXPECT_TRUE(cashOutRoot->activeSelf());
    EXPECT_FALSE(cashOut->cashPart->activeSelf());
    EXPECT_FALSE(cashOut->coinPart->activeSelf());
}

TEST_F(CashOutScreensTest, TheNetworkBoxOpensWhenAPaymentFindsNoNetworkAndClosesOnItsButton) {
    SceneObject* holder = scenes::BuildNetErrorPanel(canvas);
    SceneObject* box = FindObject(holder, "NetErrorBox");
    Step();
    EXPECT_FALSE(box->activeSelf());
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    Wallet().AddCash(1);
    EXPECT_FLOAT_EQ(Wallet().GetCash(), 12.5f);
    EXPECT_TRUE(box->activeSelf());
    ASSERT_TRUE(FindButton(holder, "CloseBtn")->Click());
    EXPECT_FALSE(box->activeSelf());
}

TEST_F(CashOutScreensTest, TheMessageBoxShowsItsTextAndCloses) {
    wallet::MessageBox::ShowMessage("nobody listens"); // no box yet: only logged
    SceneObject* holder = scenes::BuildMessageBox(canvas);
    Step();
    wallet::MessageBox::ShowMessage("Saved");
    SceneObject* box = FindObject(holder, "MessageBoxBox");
    EXPECT_TRUE(box->activeSelf());
    EXPECT_EQ(FindObject(holder, "ContentText")->GetComponent<Text>()->text, "Saved");
    ASSERT_TRUE(FindButton(holder, "CloseBtn")->Click());
    EXPECT_FALSE(box->activeSelf());
}

} // namespace
