/*
 * Tests the task panel: progress and goals per task, claiming, the delayed reward display, the
 * daily reset and closing. Throw counts and claim flags live in the stored preferences, which the
 * panel reads when it is opened or when UpdateUI is called. The fixture builds panel and menu, but
 * a test has to call OpenPanel before it uses the item helpers, because that is where the panel
 * pointer is set.
 */
#include <gtest/gtest.h>

#include "PanelFixture.h"
#include "engine/scene/Media.h"
#include "scenes/TaskPanelScene.h"
#include "ui/TaskPanel.h"

using namespace quokka;
using namespace quokka::engine;
using ui::TaskPanel;

namespace {
class Tasks : public test::PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        root = scenes::BuildTaskPanel(canvas);
        menu = AddMenu(root);
    }
    void Throws(int n) { PlayerPrefs::SetInt("throw_ball_count", n); }
    void OpenPanel() {
        menu->OnOpenTask();
        Engine::Frame(0.02f);
        panel = root->GetComponent<TaskPanel>();
    }
    // Task ids start at 1 and the list at 0. The list keeps id order even after an item has moved
    // among its siblings, so task 1 is still found once it has sunk to the end.
    core::GameObjContainer* Item(int taskID) { return panel->taskItemObjList[taskID - 1]; }
    std::string TextOf(int taskID, int part) {
        return Item(taskID)->GetGameObj(part)->GetComponent<Text>()->text;
    }
    bool PartShown(int taskID, int part) { return Item(taskID)->GetGameObj(part)->activeSelf(); }
    // Which of claimed (5), claim button (3) and in progress (4) shows.
    int State(int taskID) {
        // Answers -1 when none or more than one of the three parts shows, so comparing with a part
        // number also proves that the other two are hidden.
        int shown = 0, which = -1;
        for (int part : {3, 4, 5})
            if (PartShown(taskID, part)) ++shown, which = part;
        return shown == 1 ? which : -1;
    }
    Button* ClaimBtn(int taskID) { return Item(taskID)->GetGameObj(3)->GetComponent<Button>(); }

    SceneObject* root = nullptr;
    ui::MainMenu* menu = nullptr;
    TaskPanel* panel = nullptr;
};
} // namespace

TEST_F(Tasks, GoalsAndAmountsOfEveryTaskId) {
    // Progress is capped at the goal: 1500 throws give 500 of 500 for task 4. Task 1 is complete
    // at 0 throws, and ids 0 and 6 get 0 of 99999 and stay unfinished.
    struct Case {
        int throws, id, cur, goal;
        bool finished;
    } cases[] = {
        {0, 1, 1, 1, true},          {0, 2, 0, 100, false},      {99, 2, 99, 100, false},
        {100, 2, 100, 100, true},    {299, 3, 299, 300, false},  {1500, 4, 500, 500, true},
        {1500, 5, 1000, 1000, true}, {1500, 6, 0, 99999, false}, {1500, 0, 0, 99999, false},
        {999, 5, 999, 1000, false},
    };
    for (const Case& c : cases) {
        Throws(c.throws);
        EXPECT_EQ(TaskPanel::GetCurAmount(c.id), c.cur) << c.throws << " throws, task " << c.id;
        EXPECT_EQ(TaskPanel::GetMaxAmount(c.id), c.goal) << c.id;
        EXPECT_EQ(TaskPanel::IsFinishTask(c.id), c.finished) << c.throws << " throws, task " << c.id;
    }
    OpenPanel();
    EXPECT_EQ(panel->GetTaskDesc(1), "Free gift: claim it now");
    EXPECT_EQ(panel->GetTaskDesc(3), "Throw 300 balls today");
    EXPECT_EQ(panel->GetTaskDesc(7), "Throw 99999 balls today");
    EXPECT_EQ(panel->GetTaskDesc(8), "");
}

TEST_F(Tasks, ItemsShowProgressBarAndExactlyOneMark) {
    Throws(99);
    OpenPanel();
    EXPECT_EQ(TextOf(2, 1), "99/100");
    Vec2 bar = Item(2)->GetGameObj(2)->GetComponent<RectTransform>()->sizeDelta;
    // 99 of 100 throws fill 0.99 of a 380 wide bar, which is 376.2.
    EXPECT_FLOAT_EQ(bar.x, 376.2f);
    EXPECT_FLOAT_EQ(bar.y, 42.0f);
    EXPECT_EQ(State(2), 4) << "in progress";
    EXPECT_EQ(State(1), 3) << "task 1 is claimable from the start";
    // The literal is split because a hex escape takes in all hex digits that follow, so 50 would
    // become part of it.
    EXPECT_EQ(TextOf(3, 6), "\xC3\x97"
                            "50");
    EXPECT_EQ(TextOf(1, 0), "Free gift: claim it now");

    Throws(100);
    // Throws only writes the stored count; the items change when UpdateUI reads it.
    panel->UpdateUI();
    EXPECT_EQ(State(2), 3) << "the 100th throw makes it claimable";

    Throws(1500);
    panel->UpdateUI();
    EXPECT_EQ(TextOf(5, 1), "1000/1000");
    for (int id = 2; id <= 5; ++id)
        EXPECT_EQ(State(id), 3) << id;
}

TEST_F(Tasks, ClaimPaysOnceShowsTheRewardHalfASecondLaterAndSinksTheItem) {
    int cashBalls = core::LogicCtrl::sInstance->GetMyCashBall();
    OpenPanel();
    EXPECT_TRUE(menu->taskRedPoint->activeSelf());
    ASSERT_TRUE(ClaimBtn(1)->Click());
    EXPECT_EQ(PlayerPrefs::GetInt("life_task_1", 0), 1);
    EXPECT_EQ(core::LogicCtrl::sInstance->GetMyCashBall(), cashBalls + 10);
    EXPECT_EQ(State(1), 5);
    EXPECT_TRUE(Item(1)->GetGameObj(5)->GetComponent<Animator>()->enabled());
    EXPECT_FALSE(menu->taskRedPoint->activeSelf()) << "the badge is refreshed at once";

    // The two steps look at 0.4 s, before the half second is over, and at 0.55 s, after it.
    Engine::Advance(0.4, 0.02f);
    EXPECT_FALSE(menu->showRewardPanel->activeSelf());
    EXPECT_EQ(rewardPanel->rewardText->text, "");
    Engine::Advance(0.15, 0.02f);
    EXPECT_EQ(rewardPanel->rewardText->text, "\u00d710");
    EXPECT_TRUE(menu->showRewardPanel->activeSelf());

    panel->UpdateUI();
    EXPECT_EQ(Item(1)->transform().GetSiblingIndex(), ui::TaskPanel::kTaskCount - 1);
    EXPECT_FALSE(PartShown(1, 3)) << "no second claim from the panel";
}

TEST_F(Tasks, AllClaimedHidesTheTaskButtonUntilTheDailyReset) {
    // 1000 is the goal of task 5, the highest of the five, so all five can be claimed.
    Throws(1000);
    OpenPanel();
    for (int id = 1; id <= 5; ++id)
        ASSERT_TRUE(ClaimBtn(id)->Click()) << id;
    EXPECT_FALSE(TaskPanel::IsHasRedPoint());
    EXPECT_FALSE(TaskPanel::IsHasUnFinishTask());
    EXPECT_FALSE(menu->taskBtn->gameObject()->activeSelf());

    // The new game day goes through the progress controller's daily refresh.
    core::LogicCtrl::sInstance->RefreshDay();
    for (int id = 1; id <= 7; ++id)
        EXPECT_EQ(PlayerPrefs::GetInt("life_task_" + std::to_string(id), -1), 0) << id;
    EXPECT_EQ(core::LogicCtrl::sInstance->GetThrowBallCount(), 0);
    menu->UpdateTask();
    EXPECT_TRUE(menu->taskBtn->gameObject()->activeSelf());
    EXPECT_TRUE(menu->taskRedPoint->activeSelf());
    panel->UpdateUI();
    EXPECT_EQ(State(1), 3);
    // The throw count is 0 again, so task 2 is back in progress while task 1 needs no throws.
    EXPECT_EQ(State(2), 4);
}

TEST_F(Tasks, CloseButtonPlaysTheCloseAnimationThenHides) {
    OpenPanel();
    Button* close = root->transform().Find("CloseBtn")->gameObject()->GetComponent<Button>();
    close->Click();
    EXPECT_EQ(root->GetComponent<Animator>()->CurrentState(), "TaskPanel_close");
    Engine::Advance(0.5, 0.02f);
    EXPECT_TRUE(root->activeSelf());
    Engine::Advance(0.15, 0.02f);
    EXPECT_FALSE(root->activeSelf());
}
