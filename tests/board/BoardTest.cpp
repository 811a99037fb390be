/*
 * Exercises the play board as a whole: dropping balls, paying them out, saving and restoring them,
 * turning the disc, and fitting panels to the screen. The tests drive a board assembled in code,
 * move simulated time with Frames and Engine::Advance, and read results back from the logic, the
 * wallet, PlayerPrefs or the store's own file. BuildBoard sets the shared gameCtrl and effects
 * pointers. Tests that imitate a restart call Engine::Reset and then BuildBoard again, so object
 * pointers taken before the reset must not be used after it.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "scenes/PanelScenes.h"

#include "board/BallObj.h"
#include "board/BasketCtrl.h"
#include "board/BoardFixture.h"
#include "board/CameraAdapt.h"
#include "board/GameCtrl.h"
#include "board/MotorCtrl.h"
#include "board/NormalResCtrl.h"
#include "board/PanelAdapt.h"
#include "board/RewardCollect.h"
#include "board/RubbishCollect.h"
#include "board/SaveManager.h"
#include "board/ShootArea.h"
#include "board/UIAdapt.h"
#include "board/UIEffectCtrl.h"
#include "core/GameObjContainer.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/UI.h"
#include "engine/store/PlayerPrefs.h"
#include "wallet/MoneyPanel.h"

using namespace quokka;
using namespace quokka::engine;
using namespace quokka::board;

namespace {

// Board construction is kept apart from SetUp so that a test can repeat it after Engine::Reset
// without running the base fixture's setup again, which leaves the stored preferences in place for
// the new board to load.
class BoardTest : public test::BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        Physics::SetGravity({0, 0, 0}); // balls stay where they are made
        BuildBoard();
    }

    // Overwrites gameCtrl and effects with the new objects. The roots are created at top level, so
    // calling this twice without a reset in between would leave two boards in the scene.
    void BuildBoard() {
        SceneObject* res = SceneObject::Create("Res");
        // The root is inactive while its component is added and wired, so the templates are
        // already assigned when activation lets the component run. The Game and Effects roots
        // below follow the same order.
        res->SetActive(false);
        auto* nr = res->AddComponent<NormalResCtrl>();
        nr->coinBallObj = MakeTemplate("coinBall", res);
        nr->cashBallObj = MakeTemplate("cashBall", res);
        res->SetActive(true);
        res->transform().GetChild(0)->gameObject()->SetActive(false);

        SceneObject* game = SceneObject::Create("Game");
        game->SetActive(false);
        gameCtrl = game->AddComponent<GameCtrl>();
        gameCtrl->saveManager = game->AddComponent<SaveManager>();
        gameCtrl->ballRoot = SceneObject::Create("BallRoot");
        // The x and z scale of 2 gives an outer radius of 1, and radiusPercent 0.5 an inner one of
        // 0.5; the drop test checks exactly this ring. The two areas differ in height, 5 and 8, so
        // a ball's y tells which one produced it.
        auto area = [](const char* name, Vec3 at) {
            SceneObject* o = SceneObject::Create(name);
            o->transform().SetLocalPosition(at);
            o->transform().SetLocalScale({2, 1, 2});
            auto* a = o->AddComponent<ShootArea>();
            a->radiusPercent = 0.5f;
            return a;
        };
        gameCtrl->clickShootArea = area("click", {0, 5, 0});
        gameCtrl->fullShootArea = area("full", {0, 8, 0});
        game->SetActive(true);
        SceneObject* fx = SceneObject::Create("Effects");
        fx->SetActive(false);
        effects = fx->AddComponent<UIEffectCtrl>();
        effects->slotEffectObj = SceneObject::Create("slotFx", fx);
        effects->ballFellObj = SceneObject::Create("ballFell", fx);
        effects->ballFellObj->AddComponent<ParticleSystem>();
        fx->SetActive(true);
    }

    // Builds an inactive ball to be copied from. The tag, the rigid body and the collider belong
    // together: the payout test expects an object that lacks the body and the tag to be ignored by
    // a hole.
    static Ref<SceneObject> MakeTemplate(const char* name, SceneObject* parent) {
        SceneObject* b = SceneObject::Create(name, parent);
        b->SetActive(false);
        b->tag = "Ball";
        b->AddComponent<Rigidbody>();
        b->AddComponent<SphereCollider>()->radius = 0.1f;
        b->AddComponent<BallObj>();
        return b;
    }

    // Gives null both for an empty list and for a last entry whose reference no longer holds an
    // object, so callers can assert on the result before using it.
    BallObj* LastBall() {
        auto& list = gameCtrl->ballList;
        return list.empty() || !list.back() ? nullptr : list.back()->GetComponent<BallObj>();
    }

    // The ratio is set after the component is added to an active object, which is enough here
    // because the tests call CollectReward or send a trigger only afterwards.
    RewardCollect* MakeHole(int ratio) {
        SceneObject* o = SceneObject::Create("hole");
        auto* h = o->AddComponent<RewardCollect>();
        h->ratio = ratio;
        return h;
    }

    GameCtrl* gameCtrl = nullptr;
    UIEffectCtrl* effects = nullptr;
};

// Each case sets the user kind, the balance and the stock of cash balls, then makes one paid drop.
// Step and throw counts are compared with values read just before the drop, since they carry over
// from case to case.
TEST_F(BoardTest, DropsMakeCoinOrCashBallsAndCountThem) {
    struct Case {
        bool money;
        float cash;
        int myCashBall;
        int type;
        int cashBallsAfter;
    };
    // A user without money gets type 0 and keeps all 200 cash balls. For a money user a balance of
    // 1.0 gives type 2 and 0.2 gives type 1, each using one ball. A balance of 60 gives type 0 yet
    // still lowers the stock from 7 to 6, and an empty stock gives type 0 and stays at 0 instead
    // of going negative.
    for (Case c : {Case{false, 1.0f, 200, 0, 200}, Case{true, 1.0f, 200, 2, 199}, Case{true, 0.2f, 5, 1, 4},
                   Case{true, 60.0f, 7, 0, 6}, Case{true, 1.0f, 0, 0, 0}}) {
        core::GameMain::IsMoneyUser = c.money;
        PlayerPrefs::SetString(wallet::LocalWindfall::LocalCash, std::to_string(c.cash));
        PlayerPrefs::SetInt("my_cash_ball", c.myCashBall);
        int steps = Logic().curStepCount, throws = Logic().GetThrowBallCount();
        gameCtrl->DoDropBall();
        BallObj* ball = LastBall();
        ASSERT_TRUE(ball);
        EXPECT_EQ(ball->ballType, c.type) << c.money << " " << c.cash;
        EXPECT_EQ(ball->gameObject()->name, "ballType_" + std::to_string(c.type));
        EXPECT_EQ(PlayerPrefs::GetInt("my_cash_ball", -1), c.cashBallsAfter);
        EXPECT_EQ(Logic().curStepCount, steps - 1);
        EXPECT_EQ(Logic().GetThrowBallCount(), throws + 1);
        // The point is random within the ring, so only its bounds are checked: distance 0.5 to 1.0
        // from the axis with a little room for float error. A height of exactly 5 shows that the
        // click area was used, and relies on gravity being off.
        Vec3 p = ball->transform().localPosition();
        float d = std::hypot(p.x, p.z);
        EXPECT_TRUE(d >= 0.5f - 1e-4f && d <= 1.0f + 1e-4f && p.y == 5) << d;
    }
    int steps = Logic().curStepCount, throws = Logic().GetThrowBallCount();
    // A free drop leaves the step count alone but still counts as a throw. With the five cases
    // above it brings the board to six balls.
    gameCtrl->DoDropBallFree();
    EXPECT_EQ(Logic().curStepCount, steps);
    EXPECT_EQ(Logic().GetThrowBallCount(), throws + 1);
    EXPECT_EQ(gameCtrl->BallCount(), 6);
    EXPECT_TRUE(effects->ballFellObj->activeSelf());
}

// Starting the counter at 198 puts the three drops just before, on and just after the threshold,
// so both an early opening and a repeated one would be caught.
TEST_F(BoardTest, TheTwoHundredthDropOpensTheTaskPanelOnce) {
    auto* menu = MakeMenu();
    Frames(1);
    core::GameMain::IsMoneyUser = true;
    PlayerPrefs::SetInt("throw_ball_count", 198);
    gameCtrl->DoDropBall(); // 199
    EXPECT_FALSE(menu->taskPanel->activeSelf());
    gameCtrl->DoDropBall(); // 200
    EXPECT_TRUE(menu->taskPanel->activeSelf());
    // Closed by hand, because a panel left open from the 200th drop could not show whether the
    // 201st opens it again.
    menu->taskPanel->SetActive(false);
    gameCtrl->DoDropBall(); // 201
    EXPECT_FALSE(menu->taskPanel->activeSelf());
}

// Three cash balls and two coins are owed along with one slot chance. The test records when each
// ball appears and when the machine starts, then repeats the payout with a panel open.
TEST_F(BoardTest, OwedCoinsPopCashFirstAndWaitForPanels) {
    auto* menu = MakeMenu();
    Frames(1);
    Logic().AddLHJPopCashAmount(3);
    Logic().AddLHJPopCoinAmount(2);
    int spins = 0;
    menu->lhjCountText->text.clear();
    Logic().AddLHJPlayChance(1);
    // No machine in this board: a started slot game shows as a spent chance.
    auto* machineObj = SceneObject::Create("machine");
    auto* machine = machineObj->AddComponent<slots::MainSlotMachine>();
    menu->slotMachine = machine;
    Frames(1);
    // Times are measured from just before PopReward, so the first ball is expected at about 0.
    double start = Time::SinceStart();
    std::vector<std::pair<double, int>> made;
    size_t seen = gameCtrl->ballList.size();
    gameCtrl->PopReward();
    double spinAt = -1;
    while (Time::SinceStart() - start < 2.5) {
        // Only one entry is recorded per frame, which is enough because balls are due 0.1 s apart
        // and a frame is much shorter.
        if (gameCtrl->ballList.size() > seen) {
            made.emplace_back(Time::SinceStart() - start, LastBall()->ballType);
            seen = gameCtrl->ballList.size();
        }
        // spinAt stays negative until the machine is first seen spinning, so later frames of the
        // same spin neither move the time nor raise the count.
        if (spinAt < 0 && machine->IsSpin()) spinAt = Time::SinceStart() - start, ++spins;
        Frames(1);
    }
    // Three cash balls and two coins make five, due at 0, 0.1, 0.2, 0.3 and 0.4 s.
    ASSERT_EQ(made.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(made[i].first, 0.1 * i, 0.02) << i;
    // Cash balls first (the balance of 0 gives row 1), then gold coins.
    EXPECT_EQ(made[0].second, 1);
    EXPECT_EQ(made[2].second, 1);
    EXPECT_EQ(made[3].second, 0);
    EXPECT_EQ(spins, 1);
    // The last ball falls at 0.4 s, its 0.1 s wait still runs, and a further second passes before
    // the slot starts: 1.5 s in total, well inside the 2.5 s the loop watches.
    EXPECT_NEAR(spinAt, 0.4 + 0.1 + 1.0, 0.03);
    EXPECT_EQ(Logic().lhjPopCashAmount + Logic().lhjPopCoinAmount, 0);

    // A panel opened while popping holds it until the panel closes.
    Logic().AddLHJPopCoinAmount(3);
    gameCtrl->PopReward();
    // PopReward makes its first coin at once, so this size already includes it. Of the three owed
    // coins one more may appear while the panel is open, and the last only after it closes.
    size_t before = gameCtrl->ballList.size();
    menu->settingPanel->SetActive(true);
    // The second coin was already on its 0.1 s wait; the third waits for the panel.
    Engine::Advance(3);
    EXPECT_EQ(gameCtrl->ballList.size(), before + 1);
    menu->settingPanel->SetActive(false);
    Engine::Advance(1.5);
    EXPECT_EQ(gameCtrl->ballList.size(), before + 2);
}

// Follows two balls through registration, two periodic writes, a restart and a removal. The clock
// passes 0.2, 0.4, 1.4 and 6.4 s, and each stop lies between two events so that small timing
// differences do not matter.
TEST_F(BoardTest, BallRecordsAreSavedEverySecondsAndRestoredWithTheirIds) {
    gameCtrl->DoDropBall();
    gameCtrl->DoDropBall();
    // A new ball is not recorded at once: it is absent at 0.2 s and present at 0.4 s. Tests that
    // need a registered ball therefore wait at least 0.4 s after the drop.
    Engine::Advance(0.2);
    EXPECT_EQ(gameCtrl->saveManager->savedBoxDict.Count(), 0);
    Engine::Advance(0.2);
    ASSERT_EQ(gameCtrl->saveManager->savedBoxDict.Count(), 2);
    Engine::Advance(1.0); // the first write, 1 s after creation
    ASSERT_TRUE(PlayerPrefs::HasKey(SaveManager::SAVE_NAME));
    // Moves after the write are only stored by the next one, 5 s later.
    BallObj* first = gameCtrl->ballList[0]->GetComponent<BallObj>();
    first->transform().SetLocalPosition({1, 2, 3});
    first->transform().SetLocalRotation(Quat::Euler(0, 90, 0));
    Engine::Advance(5.0);
    // Records are copied by value and keyed by id, because the reset destroys the balls that own
    // them and the comparison should not depend on the order in which balls are restored.
    std::map<std::string, BallData> stored;
    for (auto& r : gameCtrl->ballList) {
        auto* b = r->GetComponent<BallObj>();
        ASSERT_FALSE(b->saveData->id.empty());
        stored[b->saveData->id] = *b->saveData;
    }
    PlayerPrefs::Save();

    // A restart: the board is built again and restores both balls at rest.
    Engine::Reset();
    BuildBoard();
    Frames(1);
    ASSERT_EQ(gameCtrl->BallCount(), 2);
    for (auto& r : gameCtrl->ballList) {
        auto* b = r->GetComponent<BallObj>();
        ASSERT_TRUE(stored.count(b->saveData->id));
        const BallData& s = stored[b->saveData->id];
        Vec3 p = b->transform().localPosition();
        EXPECT_NEAR(p.x, s.posX, 1e-4);
        EXPECT_NEAR(p.y, s.posY, 1e-4);
        EXPECT_NEAR(p.z, s.posZ, 1e-4);
        EXPECT_EQ(b->ballType, s.ballType);
    }
    // Confirms that the write picked up the moved position. Without it the comparisons above would
    // also pass if both balls had kept the positions they were dropped at.
    EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [](auto& e) { return e.second.posX == 1; }));
    // Still two: restored balls take over their stored records instead of being registered a
    // second time under new ids.
    EXPECT_EQ(gameCtrl->saveManager->savedBoxDict.Count(), 2);

    // A collector's removal writes at once.
    gameCtrl->RemoveBall(gameCtrl->ballList[0]);
    SaveManager::BoxDictionary back;
    std::string error;
    // Decoding the stored text, rather than looking at savedBoxDict, shows that the removal
    // reached the preferences without waiting for the next periodic write.
    ASSERT_TRUE(SaveManager::Decode(PlayerPrefs::GetString(SaveManager::SAVE_NAME), back, error)) << error;
    EXPECT_EQ(back.Count(), 1);
    gameCtrl->saveManager->ClearAll();
    EXPECT_FALSE(PlayerPrefs::HasKey(SaveManager::SAVE_NAME));
}

// What the store's file holds for the ball set, as a crash would leave it.
std::string StoredBallSet(const std::filesystem::path& file) {
    // A separate read-only connection sees what has been written to the database, not what
    // PlayerPrefs holds in memory.
    sqlite3* db = nullptr;
    std::string out;
    sqlite3_stmt* st = nullptr;
    // The conditions run in order and stop at the first failure, so a file that cannot be opened,
    // a missing table or a missing key all give an empty string.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT svalue FROM prefs WHERE key = 'save_all_box_data'", -1, &st,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    // Both calls run on every path: SQLite ignores a null statement or handle, and a failed open
    // can still return a handle that has to be closed. The statement goes first, since
    // sqlite3_close refuses while one is unfinalized.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Collectors take balls during a frame; the set is encoded once, at the frame's end,
// and the file holds it without them as soon as that frame is over.
struct CollectTwo : Component {
    // What the preferences held right after both removals, still inside the same Update.
    std::string seenDuringFrame;
    // Limits the work to the first Update, so that running further frames does not remove more
    // balls.
    bool done = false;
    void Update() override {
        if (done) return;
        done = true;
        auto* game = GameCtrl::sInstance;
        // Index 0 is used twice because removing a ball shifts the others down. Of three balls the
        // first two go, and the one that was at index 2 remains.
        game->RemoveBall(game->ballList[0]);
        game->RemoveBall(game->ballList[0]);
        seenDuringFrame = PlayerPrefs::GetString(SaveManager::SAVE_NAME);
    }
};

// Three registered balls are reduced to one within a single frame. The stored text must be
// unchanged during that frame, and the file must hold only the kept ball afterwards.
TEST_F(BoardTest, BallsTakenInAFrameAreGoneFromTheFileWhenTheFrameEnds) {
    for (int i = 0; i < 3; ++i)
        gameCtrl->DoDropBall();
    Engine::Advance(1.5); // registered, and the first periodic write is done
    std::string before = PlayerPrefs::GetString(SaveManager::SAVE_NAME);
    // Taken before the collector runs, because this ball's index changes once the first two are
    // removed.
    std::string keptId = gameCtrl->ballList[2]->GetComponent<BallObj>()->saveData->id;
    auto* collector = SceneObject::Create("collector")->AddComponent<CollectTwo>();
    Frames(2);
    ASSERT_TRUE(collector->done);
    EXPECT_EQ(collector->seenDuringFrame, before) << "encoded at every change";
    SaveManager::BoxDictionary stored;
    std::string error;
    ASSERT_TRUE(SaveManager::Decode(StoredBallSet(dir / "prefs.sqlite"), stored, error)) << error;
    EXPECT_EQ(stored.Count(), 1);
    EXPECT_TRUE(stored.ContainsKey(keptId));

    // A ball registered since the last write is not in the file: taking it writes nothing.
    gameCtrl->DoDropBall();
    // Long enough to register the new ball but too short to reach the next periodic write, so the
    // ball is known in memory while the file still lacks it.
    Engine::Advance(0.5);
    std::string last = StoredBallSet(dir / "prefs.sqlite");
    ASSERT_EQ(gameCtrl->saveManager->savedBoxDict.Count(), 2);
    gameCtrl->RemoveBall(LastBall()->gameObject());
    Frames(1);
    EXPECT_EQ(StoredBallSet(dir / "prefs.sqlite"), last);
}

// Covers the moments that write the set outside the periodic schedule: losing focus and leaving
// the scene. After the write at 1 s the next periodic one is 5 s later, so it cannot be what
// stores the balls here.
TEST_F(BoardTest, LeavingTheBoardKeepsFreshBallsAndForgetsCollectedOnes) {
    Engine::Advance(1.5); // the first periodic write has stored an empty set
    gameCtrl->DoDropBall();
    BallObj* kept = LastBall();
    gameCtrl->DoDropBall();
    // Collected before its record was due: it must not be registered afterwards.
    gameCtrl->RemoveBall(LastBall()->gameObject());
    Engine::Advance(0.5);
    // One record, not two: the second ball was removed before its registration came due, and the
    // pending step must not bring it back.
    ASSERT_EQ(gameCtrl->saveManager->savedBoxDict.Count(), 1);
    std::string id = kept->saveData->id;

    // Sent to the background before the next periodic write.
    Engine::SetApplicationFocus(false);
    SaveManager::BoxDictionary stored;
    std::string error;
    ASSERT_TRUE(SaveManager::Decode(PlayerPrefs::GetString(SaveManager::SAVE_NAME), stored, error)) << error;
    EXPECT_TRUE(stored.ContainsKey(id));
    Engine::SetApplicationFocus(true);

    // A scene change writes too: a ball registered since the last write comes back.
    gameCtrl->DoDropBall();
    Engine::Advance(0.5);
    Engine::Reset();
    BuildBoard();
    Frames(1);
    // The ball kept from before the focus change and the one dropped just before the reset. The
    // second was in no earlier write, so its return shows that the reset itself stored the set.
    ASSERT_EQ(gameCtrl->BallCount(), 2);
    EXPECT_EQ(gameCtrl->saveManager->savedBoxDict.Count(), 2);
    EXPECT_TRUE(gameCtrl->saveManager->savedBoxDict.ContainsKey(id));

    // A cleared board stays without its key, also after leaving it.
    gameCtrl->saveManager->ClearAll();
    // Leaving the scene normally writes the set, so this reset checks that a cleared board does
    // not put the key back.
    Engine::Reset();
    EXPECT_FALSE(PlayerPrefs::HasKey(SaveManager::SAVE_NAME));
}

// Damaged data must cost the player only the stored balls: the board starts empty, the key is
// deleted and one warning is logged.
TEST_F(BoardTest, AnUnreadableBallSetIsDeletedAndTheBoardStartsEmpty) {
    std::vector<std::string> warnings;
    Debug::SetSink([&](Debug::Level l, std::string_view t) {
        if (l == Debug::Level::Warning) warnings.emplace_back(t);
    });
    // The board from SetUp is removed before the damaged value is stored, because leaving a board
    // can write its own set over the key.
    Engine::Reset();
    // The first string contains characters that base64 does not use. The second consists only of
    // base64 characters, so it must be turned down for its content.
    for (std::string bad : {"not base64 at all!", "AAEAAAD/////AQAAAAAAAAAM"}) {
        PlayerPrefs::SetString(SaveManager::SAVE_NAME, bad);
        BuildBoard();
        Frames(1);
        EXPECT_EQ(gameCtrl->BallCount(), 0);
        EXPECT_FALSE(PlayerPrefs::HasKey(SaveManager::SAVE_NAME));
        // Exactly one: no warning would hide the loss, and several would mean that the same
        // damaged value was read again.
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(),
                             "Unable to deserialize data for key, deleting: save_all_box_data"),
                  1);
        warnings.clear();
        // Leaves no board behind, so that the next string is met by a newly built one.
        Engine::Reset();
    }
}

// Checks which hole index each planned ratio lands on, without building a disc, since HoleRatios
// needs only the reward list and a plan number.
TEST_F(BoardTest, HolePlansGiveRatiosInFillOrder) {
    auto plan0 = MotorCtrl::HoleRatios(Logic().holeRewardList, 0);
    for (int i : {1, 3, 5, 7, 11, 13, 15, 17})
        EXPECT_EQ(plan0[i], 5) << i;
    for (int i : {2, 4, 6, 8, 10, 12, 14, 16})
        EXPECT_EQ(plan0[i], 2) << i;
    // Holes 0 and 9 are not part of the plan and stay at 0. On the 18-hole disc that leaves
    // sixteen to fill, eight on each side of them.
    EXPECT_EQ(plan0[0], 0);
    EXPECT_EQ(plan0[9], 0);
    auto plan3 = MotorCtrl::HoleRatios(Logic().holeRewardList, 3);
    for (int i : {10, 12, 14, 16})
        EXPECT_EQ(plan3[i], -1) << i;
    EXPECT_EQ(plan3[1], 100);
    EXPECT_EQ(plan3[8], 100);
    // More than sixteen holes: the rest is left out.
    auto plan5 = MotorCtrl::HoleRatios(Logic().holeRewardList, 5);
    EXPECT_EQ(plan5[16], 5);
}

// Runs the disc step by step until its plan number changes, checking ratios, labels and label
// positions before and after.
TEST_F(BoardTest, DiscTurnsAndChangesPlanAfterTenTurns) {
    SceneObject* disc = SceneObject::Create("disc");
    disc->SetActive(false);
    auto* motor = disc->AddComponent<MotorCtrl>();
    SceneObject* digit = SceneObject::Create("digit");
    digit->AddComponent<TextMesh>();
    motor->digitObj = digit;
    motor->digitRoot = SceneObject::Create("digits");
    std::vector<RewardCollect*> holes;
    // Eighteen holes with ratio 0, so any other ratio seen later was set by the motor.
    for (int i = 0; i < 18; ++i) {
        holes.push_back(MakeHole(0));
        motor->rewardCollectList.emplace_back(holes.back());
    }
    disc->SetActive(true);
    // The fixed step equals the frame length, so each frame carries one physics step and counting
    // frames counts steps.
    Time::SetFixedDeltaTime(0.02f);
    Frames(1, 0.02f);
    EXPECT_EQ(holes[1]->ratio, 5);
    EXPECT_EQ(holes[2]->ratio, 2);
    // Holes 0 and 9 have ratio 0 and get no label at all, unlike a ratio of -1, which is shown as
    // text.
    EXPECT_FALSE(motor->textList[0]);
    EXPECT_FALSE(motor->textList[9]);
    EXPECT_EQ(motor->textList[1]->GetComponent<TextMesh>()->text, "5");
    EXPECT_EQ(motor->textList[1]->GetComponent<TextMesh>()->fontSize, 90);
    // Labels sit on a circle of radius 2.355, with x from the sine and z from the cosine of the
    // angle. For hole 1 at -40.5 degrees that is about (-1.529, 1.791).
    Vec3 p1 = motor->textList[1]->transform().localPosition();
    EXPECT_NEAR(p1.x, 2.355f * std::sin(-40.5f * kDeg2Rad), 1e-4);
    EXPECT_NEAR(p1.z, 2.355f * std::cos(-40.5f * kDeg2Rad), 1e-4);
    // Starts at 1 to count the frame already run above.
    int steps = 1;
    // The limit of 4000 ends the loop if the plan never changes, so the test fails on the count
    // below instead of hanging.
    while (Logic().GetHolePlanID() == 0 && steps < 4000) {
        Frames(1, 0.02f);
        ++steps;
    }
    // Ten turns are 3600 degrees, which fits one degree per step and one step more; at 0.02 s each
    // this is about 72 s of play.
    EXPECT_EQ(steps, 3601);
    EXPECT_EQ(holes[1]->ratio, 5);
    EXPECT_EQ(holes[10]->ratio, -1); // plan 1 has four holes of ratio 2 fewer
    EXPECT_EQ(motor->textList[10]->GetComponent<TextMesh>()->text, "-1");
    // The angle starts again from 0 when the plan changes, so the next ten turns are measured from
    // there.
    EXPECT_EQ(motor->angle, 0);
}

// Pays balls of several types into holes with and without a ratio, checking the balance, the
// flying label and the sound together. The balances build on each other, so the order of the calls
// matters.
TEST_F(BoardTest, HolesPayCoinsCashOrTheGauge) {
    PlayerPrefs::SetString(wallet::LocalWindfall::LocalCash, "10");
    SetCashTable({{0.5f, 0.01f}, {5.0f, 0.02f}});
    // The money panel flies a label to the coin (pool 2) or cash (pool 1) balance.
    SceneObject* canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<RectTransform>()->sizeDelta = {1080, 1920};
    canvas->AddComponent<Canvas>();
    auto* money = scenes::BuildMoneyPanel(canvas)->GetComponent<wallet::MoneyPanel>();
    Frames(1);
    // Reads the newest label's text. An empty pool and an inactive last label both count as none,
    // so a label that has already been put away is not mistaken for a new one.
    auto lastLabel = [](const std::vector<Ref<SceneObject>>& pool) {
        if (pool.empty() || !pool.back()->activeSelf()) return std::string("none");
        return pool.back()->GetComponent<core::GameObjContainer>()->GetGameObj(0)->GetComponent<Text>()->text;
    };
    // Ball type 0 is paid in coins, one for each unit of the hole's ratio, here 5.
    MakeHole(5)->CollectReward(0);
    EXPECT_EQ(Wallet().GetCoin(), 5);
    EXPECT_EQ(lastLabel(money->cachePool2), "+5");
    EXPECT_EQ(lastLabel(money->cachePool1), "none");
    EXPECT_EQ(sounds.back(), "numberHole");
    // Type 2 takes the second row, 0.02, times the ratio 3: 0.06 on top of 10. The coin pool must
    // stay at one label, since this payment is cash.
    MakeHole(3)->CollectReward(2);
    EXPECT_NEAR(Wallet().GetCash(), 10.06f, 1e-4);
    EXPECT_EQ(lastLabel(money->cachePool1), "+0.06");
    EXPECT_EQ(money->cachePool2.size(), 1u);
    // Ratios 0 and -1 both feed the gauge, one point each, giving 2.
    MakeHole(0)->CollectReward(0);
    MakeHole(-1)->CollectReward(0);
    EXPECT_EQ(Logic().GetDogAmount(), 2);
    EXPECT_EQ(sounds.back(), "dogHole");
    // While free mode is open the same hole adds nothing, so the gauge stays at 2.
    Logic().OpenFreeMode();
    MakeHole(0)->CollectReward(0);
    EXPECT_EQ(Logic().GetDogAmount(), 2);
    // A cash ball beyond the table pays the last row once in a hole without ratio.
    MakeHole(-1)->CollectReward(9);
    EXPECT_NEAR(Wallet().GetCash(), 10.08f, 1e-4);
    // Offline: the wallet refuses, the sound still plays.
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    // Emptied so that the comparison below sees only the sound of the refused payment.
    sounds.clear();
    MakeHole(5)->CollectReward(0);
    EXPECT_EQ(Wallet().GetCoin(), 5);
    EXPECT_EQ(sounds, std::vector<std::string>{"numberHole"});
}

// The row index is the type less one, held at the last row: type 1 reads index 0 and gives 0.01,
// while type 6 would read index 5 and gets index 3, 0.1.
TEST_F(BoardTest, ACashBallIsWorthTheRowOfItsTypeLessOne) {
    SetCashTable({{0.5f, 0.01f}, {5.0f, 0.02f}, {20.0f, 0.05f}, {50.0f, 0.1f}});
    struct Case {
        int ballType;
        float value;
    };
    // Types past the table take its last row.
    for (Case c : {Case{1, 0.01f}, Case{2, 0.02f}, Case{3, 0.05f}, Case{4, 0.1f}, Case{6, 0.1f}})
        EXPECT_FLOAT_EQ(RewardCollect::CashValueOf(c.ballType), c.value) << "type " << c.ballType;
    // And what a hole pays is that row's value times its ratio.
    const float before = Wallet().GetCash();
    // Type 3 is worth 0.05, and the ratio 2 doubles it to 0.1. The difference from the earlier
    // balance is checked, so the starting amount does not matter.
    MakeHole(2)->CollectReward(3);
    EXPECT_NEAR(Wallet().GetCash() - before, 0.1f, 1e-4);
}

// A label is wanted only if the balance reads differently afterwards. From 1.004, shown as 1.00,
// adding 0.01 gives 1.014 and shows 1.01, while adding 0.0005 gives 1.0045 and still shows 1.00.
TEST_F(BoardTest, CashLabelsShowOnlyVisibleChanges) {
    PlayerPrefs::SetString(wallet::LocalWindfall::LocalCash, "1.004");
    EXPECT_TRUE(RewardCollect::IsHasCashEffect(0.01f));
    EXPECT_FALSE(RewardCollect::IsHasCashEffect(0.0005f));
    EXPECT_TRUE(RewardCollect::IsHasCashEffect(0.002f)); // 1.00 -> 1.01 once rounded
    // Rounded by itself 0.004 would read 0.00, but the label is expected to say 0.01.
    EXPECT_EQ(RewardCollect::GetCashStr(0.004f), "0.01");
    EXPECT_EQ(RewardCollect::GetCashStr(0.125f), "0.13");
}

// Values that are not exact in binary read as the wallet reads them: halves up.
TEST_F(BoardTest, CashLabelsRoundAsTheWalletShows) {
    struct Case {
        float value;
        const char* label;
    };
    // As floats, 0.015, 2.675 and 1.005 lie slightly below the half; 2.675f is about 2.67499995.
    // Rounding the binary value directly would give 2.67 where 2.68 is expected. The last case,
    // 0.014, is clearly below the half and must still round down.
    for (Case c : {Case{0.015f, "0.02"}, Case{2.675f, "2.68"}, Case{1.005f, "1.01"}, Case{0.014f, "0.01"}})
        EXPECT_EQ(RewardCollect::GetCashStr(c.value), c.label) << c.value;

    // 1.004 + 0.001 reads 1.005 and shows 1.01: a visible change.
    PlayerPrefs::SetString(wallet::LocalWindfall::LocalCash, "1.004");
    EXPECT_TRUE(RewardCollect::IsHasCashEffect(0.001f));

    // A 0.015 cash ball in a ratio-1 hole flies what the balance moves by.
    PlayerPrefs::SetString(wallet::LocalWindfall::LocalCash, "0");
    // With a single row of 0.015, a type 1 ball and ratio 1, the payment is exactly the half that
    // needs care, and from a balance of 0 label and balance must both read 0.02.
    SetCashTable({{1.0f, 0.015f}});
    SceneObject* canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<RectTransform>()->sizeDelta = {1080, 1920};
    canvas->AddComponent<Canvas>();
    auto* money = scenes::BuildMoneyPanel(canvas)->GetComponent<wallet::MoneyPanel>();
    Frames(1);
    MakeHole(1)->CollectReward(1);
    ASSERT_FALSE(money->cachePool1.empty());
    EXPECT_EQ(money->cachePool1.back()
                  ->GetComponent<core::GameObjContainer>()
                  ->GetGameObj(0)
                  ->GetComponent<Text>()
                  ->text,
              "+0.02");
    EXPECT_EQ(wallet::MoneyPanel::GetMoneyStr(Wallet().GetCash()), "0.02");
}

// Sends one ball into two holes and a basket. The ratios 5 and 7 differ, so a total of 5 shows
// that the first hole paid and the second did not; both together would give 12.
TEST_F(BoardTest, EachBallIsPaidOnceWhateverItTouches) {
    gameCtrl->DoDropBall();
    BallObj* ball = LastBall();
    auto* col = ball->GetComponent<Collider>();
    auto* a = MakeHole(5);
    auto* b = MakeHole(7);
    SceneObject* basketObj = SceneObject::Create("basket");
    basketObj->AddComponent<BasketCtrl>();
    Engine::SendTrigger(a->gameObject(), col, TriggerPhase::Enter);
    Engine::SendTrigger(b->gameObject(), col, TriggerPhase::Enter);
    Engine::SendTrigger(basketObj, col, TriggerPhase::Stay);
    EXPECT_EQ(Wallet().GetCoin(), 5);
    EXPECT_EQ(Logic().lhjCanPlayCount, 0);
    EXPECT_EQ(gameCtrl->BallCount(), 0);
    // Not a ball: no rigid body, or another tag.
    SceneObject* stone = SceneObject::Create("stone");
    auto* stoneCol = stone->AddComponent<SphereCollider>();
    Engine::SendTrigger(a->gameObject(), stoneCol, TriggerPhase::Enter);
    EXPECT_EQ(Wallet().GetCoin(), 5);
    // The hole destroys the ball 2 s later; the basket's stay would not make it earlier.
    SceneObject* obj = ball->gameObject();
    Frames(1);
    EXPECT_FALSE(obj->IsDestroyed());
    // Together with the frame above this passes the 2 s after which the hole destroys the ball.
    Engine::Advance(2.1);
    // The old pointer is only compared with the live objects, not dereferenced, because the object
    // behind it may already be freed.
    auto all = Engine::AllObjects();
    EXPECT_EQ(std::find(all.begin(), all.end(), obj), all.end());
}

// One ball goes to the basket and one to the rubbish collector. Both leave the ball list, but only
// the basket gives a slot chance and shows effects.
TEST_F(BoardTest, BasketWinsAChanceAndCatchAllTakesTheRest) {
    auto* menu = MakeMenu();
    Frames(1);
    SceneObject* basketObj = SceneObject::Create("basket");
    SceneObject* fx = SceneObject::Create("basketFx");
    auto* basket = basketObj->AddComponent<BasketCtrl>();
    basket->slotEffectObj = fx;
    SceneObject* rubbishObj = SceneObject::Create("rubbish");
    rubbishObj->AddComponent<RubbishCollect>();
    // The effect object was created active; this frame lets the basket start and hide it, which
    // the next check relies on.
    Frames(1);
    EXPECT_FALSE(fx->activeSelf());
    gameCtrl->DoDropBall();
    BallObj* inBasket = LastBall();
    gameCtrl->DoDropBall();
    BallObj* lost = LastBall();
    Engine::SendTrigger(basketObj, inBasket->GetComponent<Collider>(), TriggerPhase::Enter);
    EXPECT_EQ(Logic().lhjCanPlayCount, 1); // no machine: the chance waits
    // The literal is split because a hex escape takes in all hex digits that follow, and the 1
    // would otherwise become part of it.
    EXPECT_EQ(menu->lhjCountText->text, "\xC3\x97"
                                        "1");
    EXPECT_TRUE(fx->activeSelf());
    EXPECT_TRUE(effects->slotEffectObj->activeSelf());
    EXPECT_EQ(sounds.back(), "slotHole");
    // Sent as a stay without an enter before it, so the collector must also take a ball that is
    // already inside.
    Engine::SendTrigger(rubbishObj, lost->GetComponent<Collider>(), TriggerPhase::Stay);
    SceneObject* lostObj = lost->gameObject();
    Frames(1);
    EXPECT_EQ(gameCtrl->BallCount(), 0);
    Engine::Advance(3.1);
    EXPECT_FALSE(fx->activeSelf());
    EXPECT_FALSE(effects->slotEffectObj->activeSelf());
    // After 3.1 s the effects are hidden but the lost ball still exists; it is gone after 2 s
    // more. The collector thus waits longer than a hole, which destroys its ball after 2 s.
    EXPECT_FALSE(lostObj->IsDestroyed());
    Engine::Advance(2.0);
    auto all = Engine::AllObjects();
    EXPECT_EQ(std::find(all.begin(), all.end(), lostObj), all.end());
}

// The effects root starts with two children. Asking for the effect while it is already showing
// adds a third, and after 3.1 s the copy is gone and the original hidden.
TEST_F(BoardTest, SlotEffectFlashesAnExtraCopyWhileShowing) {
    effects->ShowSlotEffect();
    EXPECT_TRUE(effects->slotEffectObj->activeSelf());
    effects->ShowSlotEffect();
    EXPECT_EQ(effects->transform().childCount(), 3);
    Engine::Advance(3.1);
    EXPECT_EQ(effects->transform().childCount(), 2);
    EXPECT_FALSE(effects->slotEffectObj->activeSelf());
}

// Scales for the 1080 x 1920 design, worked by hand from the screen shapes.
TEST_F(BoardTest, PanelsScaleTheirDesignToTheScreenShape) {
    // At 1080 x 2340 a fixed design height of 1920 leaves 1080 * 1920 / 2340 = 886 units of width,
    // so the panel shrinks by 886 / 1080 = 0.82. At 1200 x 1600 with bestWidth the height is 1440,
    // and 1440 / 1920 gives 0.75.
    struct Case {
        int w, h;
        bool bestWidth;
        float expected; // 2: left as the scene set it
    } cases[] = {
        {1080, 2340, false, 1920.0f / 2340.0f}, // design width 886 < 1080
        {1200, 1600, false, 2},                 // 1440 x 1920 fits
        {1200, 1600, true, 0.75f},              // design height 1440 < 1920
        {1080, 2340, true, 2},                  // 1080 x 2340 fits
    };
    for (const Case& c : cases) {
        Screen::SetSize(c.w, c.h);
        SceneObject* o = SceneObject::Create("panel");
        // A starting scale of 2 is not a result the fitting gives in these cases, so finding it
        // afterwards shows that the panel was left alone.
        o->transform().SetLocalScale({2, 2, 2});
        o->SetActive(false);
        auto* fit = o->AddComponent<PanelAdapt>();
        fit->isBestWidth = c.bestWidth;
        o->SetActive(true);
        Frames(1);
        EXPECT_NEAR(o->transform().localScale().x, c.expected, 1e-4)
            << c.w << "x" << c.h << " " << c.bestWidth;
        EXPECT_FLOAT_EQ(o->transform().localScale().z, o->transform().localScale().x);
    }
    // The screen size is static state, so it is put back to the design shape for code that runs
    // later.
    Screen::SetSize(1080, 1920);
}

// The box belongs to the grandparent, with a plain group in between. Types 1 and 3 change the
// scale relative to the 1080 x 1920 design, while type 2 changes the size and leaves the scale at
// 1.
TEST_F(BoardTest, WidgetsFitTheirGrandparentsBox) {
    auto make = [](int adaptType, Vec2 box, bool withGrandparent = true) {
        SceneObject* grand = SceneObject::Create("box");
        grand->AddComponent<RectTransform>()->sizeDelta = box;
        SceneObject* parent = SceneObject::Create("group", withGrandparent ? grand : nullptr);
        SceneObject* o = SceneObject::Create("widget", parent);
        o->AddComponent<RectTransform>()->sizeDelta = {300, 400};
        // Inactive while the component is added, so adaptType is set before activation.
        o->SetActive(false);
        o->AddComponent<UIAdapt>()->adaptType = adaptType;
        o->SetActive(true);
        return o;
    };
    SceneObject* byScale = make(1, {900, 1600});
    // The width matches the design exactly, so the height decides: 1500 / 1920 is about 0.78.
    SceneObject* byRect = make(3, {1080, 1500});
    SceneObject* cover = make(2, {900, 1600});
    SceneObject* alone = make(1, {900, 1600}, false);
    Frames(1);
    EXPECT_NEAR(byScale->transform().localScale().x, 900.0f / 1080.0f, 1e-5);
    EXPECT_NEAR(byRect->transform().localScale().y, 1500.0f / 1920.0f, 1e-5);
    // Enlarged by the larger factor (1600 / 400 = 4 over 900 / 300 = 3), its scale kept.
    EXPECT_EQ(cover->GetComponent<RectTransform>()->sizeDelta.x, 1200);
    EXPECT_EQ(cover->GetComponent<RectTransform>()->sizeDelta.y, 1600);
    EXPECT_EQ(cover->transform().localScale().x, 1);
    EXPECT_EQ(alone->transform().localScale().x, 1) << "no grandparent: nothing happens";
}

// Either sign is enough. The first model counts as notched only with a reduced safe area, while
// the listed one does so even when the safe area covers the full 1080 x 1920.
TEST_F(BoardTest, ANotchComesFromTheSafeAreaOrTheModelList) {
    // 1760 units starting at 80 leave 80 free at both ends of a 1920 high screen.
    Screen::SetSafeArea({0, 80, 1080, 1760});
    SystemInfo::SetDeviceModel("Pixel 8");
    EXPECT_TRUE(CameraAdapt::IsLiuHai());
    Screen::SetSafeArea({0, 0, 1080, 1920});
    EXPECT_FALSE(CameraAdapt::IsLiuHai());
    SystemInfo::SetDeviceModel("samsung SM-A105M");
    EXPECT_TRUE(CameraAdapt::IsLiuHai());
    // The model name is static state too, so a listed model is not left behind for later checks.
    SystemInfo::SetDeviceModel("Linux desktop");
}

// Needs no board, because the screen size and base angle are passed in. The design shape 1080 x
// 1920 keeps its 60 degrees, and both the taller and the wider screen get a larger angle, about
// 67.7 and 63.
TEST(CameraAdapt, FieldOfViewFollowsTheScreenShape) {
    EXPECT_FLOAT_EQ(CameraAdapt::AdaptedFieldOfView(1080, 2340, 60), 2167.0f / 1920.0f * 60);
    EXPECT_FLOAT_EQ(CameraAdapt::AdaptedFieldOfView(1200, 1600, 60), 63);
    EXPECT_FLOAT_EQ(CameraAdapt::AdaptedFieldOfView(1080, 1920, 60), 60);
}

} // namespace
