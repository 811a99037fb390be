/*
 * Drives the scheduler by hand, one engine frame at a time, and compares what its tasks logged
 * with an exact expected list. A probe task writes its start, end and hooks to a shared log. Most
 * entries carry the frame number, so a wrong order and a wrong frame both show up. Tasks added
 * under one key form a chain behind the running one, while a tag with a count limit makes tasks
 * wait for a slot. The reset before each test matters because the scheduler, the frame counter and
 * the log all outlive a single test.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/ProcessState.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"
#include "foundation/AsyncTaskAdapter.h"
#include "foundation/AsyncTaskScheduler.h"
#include "foundation/RoutineTask.h"

using namespace quokka::engine;
using namespace quokka::foundation;

namespace {

std::vector<std::string> gLog;

std::string At() {
    return "@" + std::to_string(Time::FrameCount());
}

// Runs for a number of frames and records its hooks with the frame they ran in.
class ProbeTask : public AsyncTaskAdapter {
public:
    ProbeTask(std::string url, std::string id, int frames)
        : AsyncTaskAdapter(std::move(url)), id(std::move(id)), frames(frames) {}
    Task DoTask() override {
        // The coroutine frame holds this reference across each NextFrame, so the probe outlives
        // its suspensions even if all other owners let go. The probe must already be owned by a
        // shared_ptr, which is why Probe() uses make_shared.
        auto self = shared_from_this();
        gLog.push_back(id + " start" + At());
        for (int i = 0; i < frames; ++i)
            co_await NextFrame();
        gLog.push_back(id + " end" + At());
    }
    void OnTaskUpdate(bool dup) override { gLog.push_back(id + " update " + (dup ? "dup" : "main") + At()); }
    void OnCancel(bool dup) override { gLog.push_back(id + " cancel " + (dup ? "dup" : "main")); }
    void OnClear(bool dup) override { gLog.push_back(id + " clear " + (dup ? "dup" : "main")); }
    std::string id;
    int frames;
};

// Tests about slots pass both tag and limit; the others leave the tag empty and the limit at 0.
std::shared_ptr<ProbeTask> Probe(std::string url, std::string id, int frames, std::string tag = "",
                                 int limit = 0, float idle = 0) {
    auto t = std::make_shared<ProbeTask>(std::move(url), std::move(id), frames);
    t->SetTaskTag(std::move(tag));
    t->SetTaskCountLimit(limit);
    t->SetTaskIdleTime(idle);
    return t;
}

class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProcessState::Reset();
        // Cleared after the reset, so anything logged during the reset is dropped as well.
        gLog.clear();
    }
    void TearDown() override { ProcessState::Reset(); }
};

using Log = std::vector<std::string>;

// AddTask starts A at once, hence start@0 before any frame. B and C never log a start: they only
// wait for A's result. Each newcomer is linked directly behind the primary, so adding B and then C
// gives the chain A, C, B. The pool ends at 1 although three tasks were chained, because they
// shared one key.
TEST_F(SchedulerTest, DuplicatesRideAlongAndAreClearedInChainOrder) {
    AsyncTaskScheduler::AddTask(Probe("k", "A", 2), false);
    AsyncTaskScheduler::AddTask(Probe("k", "B", 2), false);
    AsyncTaskScheduler::AddTask(Probe("k", "C", 2), false);
    AsyncTaskScheduler::AddTask(Probe("k", "U", 2), true); // dropped: the key is running
    Engine::Frame(0.1f);
    Engine::Frame(0.1f);
    // Primary, then the newest duplicate, then the older ones; only the primary ran.
    EXPECT_EQ(gLog, (Log{"A start@0", "A end@2", "A clear main", "C clear dup", "B clear dup"}));
    EXPECT_FALSE(AsyncTaskScheduler::sInstance()->HasTask("k"));
    EXPECT_EQ(AsyncTaskScheduler::sInstance()->PoolSize(), 1u);
}

TEST_F(SchedulerTest, RejectsAnEmptyKeyAndAnAlreadyLinkedDuplicate) {
    auto empty = Probe("", "E", 1);
    empty->SetTaskTag("T");
    empty->SetTaskName("n");
    // Caught by hand instead of with EXPECT_THROW because the message is checked too; it must name
    // url, tag and name.
    try {
        AsyncTaskScheduler::AddTask(empty, false);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "url is empty in AsyncTaskAdapter(url=) tag=T name=n");
    }
    AsyncTaskScheduler::AddTask(Probe("k", "A", 3), false);
    AsyncTaskScheduler::AddTask(Probe("k", "B", 3), false);
    auto linked = Probe("k", "C", 3);
    // C already leads to D. Joining the chain behind A would put B after C, and C cannot lead to
    // both.
    linked->SetDuplicatedTask(Probe("other", "D", 1));
    EXPECT_THROW(AsyncTaskScheduler::AddTask(linked, false), std::logic_error);
}

TEST_F(SchedulerTest, TagLimitStartsTheNextTaskFrameByFrame) {
    struct Case {
        float idle;
        std::string thirdStart;
    };
    // dt 0.125: A ends in frame 1; idle 0 waits one frame, 0.5 s four frames, negative none.
    for (const Case& c : {Case{0, "C start@2"}, Case{0.5f, "C start@5"}, Case{-1, "C start@1"}}) {
        // Each case needs its own start: without this reset the frame counter would run on from
        // the last case, and start@0 would no longer hold.
        SetUp();
        AsyncTaskScheduler::AddTask(Probe("a", "A", 1, "T", 2, c.idle), false);
        AsyncTaskScheduler::AddTask(Probe("b", "B", 10, "T", 2, c.idle), false);
        AsyncTaskScheduler::AddTask(Probe("c", "C", 1, "T", 2, c.idle), false);
        EXPECT_EQ(gLog, (Log{"A start@0", "B start@0"}));
        EXPECT_EQ(AsyncTaskScheduler::sInstance()->RunningCount("T"), 2);
        // Six frames are just enough for the slowest case: with idle 0.5, C starts in frame 5 and
        // ends in frame 6. B needs ten, so it still holds its slot at the final count.
        for (int i = 0; i < 6; ++i)
            Engine::Frame(0.125f);
        // rfind with position 0 is a prefix test. The ASSERT after it must stop the test before
        // the end iterator is dereferenced.
        auto it = std::find_if(gLog.begin(), gLog.end(), [](auto& s) { return s.rfind("C start", 0) == 0; });
        ASSERT_NE(it, gLog.end()) << "idle " << c.idle;
        EXPECT_EQ(*it, c.thirdStart) << "idle " << c.idle;
        EXPECT_EQ(AsyncTaskScheduler::sInstance()->RunningCount("T"), 1); // B still runs; C ended
    }
}

// Only A asks for updates; B gets them as A's duplicate, and Q, which never asked, must not
// appear. The third frame shows that updates stop once A has ended in frame 2.
TEST_F(SchedulerTest, ListeningTasksAndTheirDuplicatesAreUpdatedEveryFrame) {
    auto a = Probe("k", "A", 2);
    a->SetListenUpdate(true);
    AsyncTaskScheduler::AddTask(a, false);
    AsyncTaskScheduler::AddTask(Probe("k", "B", 2), false);
    AsyncTaskScheduler::AddTask(Probe("quiet", "Q", 2), false);
    Engine::Frame(0.1f);
    Engine::Frame(0.1f);
    Engine::Frame(0.1f);
    Log updates;
    for (auto& s : gLog)
        if (s.find("update") != std::string::npos) updates.push_back(s);
    // Update runs before the frame's tasks, so frame 2 still sees A running.
    EXPECT_EQ(updates, (Log{"A update main@1", "B update dup@1", "A update main@2", "B update dup@2"}));
}

// The digit names the callback's owner, the suffix the flag it was given. The routine waits two
// frames, so nothing may be reported after the first. The order 1, 3, 2 is the same chain order as
// for other duplicates: primary first, then newest to oldest.
TEST_F(SchedulerTest, RoutineTaskTellsItselfAndEachDuplicate) {
    std::vector<std::string> calls;
    auto routine = []() -> Task {
        co_await NextFrame();
        co_await NextFrame();
    };
    auto first = std::make_shared<RoutineTask>("r", routine(),
                                               [&](bool dup) { calls.push_back(dup ? "1:dup" : "1:main"); });
    auto second = std::make_shared<RoutineTask>("r", routine(),
                                                [&](bool dup) { calls.push_back(dup ? "2:dup" : "2:main"); });
    auto third = std::make_shared<RoutineTask>("r", routine(),
                                               [&](bool dup) { calls.push_back(dup ? "3:dup" : "3:main"); });
    first->StartRoutine();
    second->StartRoutine();
    third->StartRoutine();
    Engine::Frame(0.1f);
    EXPECT_TRUE(calls.empty());
    Engine::Frame(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"1:main", "3:dup", "2:dup"}));
}

// The negative delay runs inside the call, so "now" is logged before any frame. Half a second is
// four steps of 0.125, which binary floats add up exactly, so "half" falls in frame 4 with no
// rounding doubt. The null callback must be accepted and leave no trace.
TEST_F(SchedulerTest, PostRunsNextFrameAndNegativeDelayAtOnce) {
    std::vector<std::string> calls;
    AsyncTaskScheduler::Post([&] { calls.push_back("post@" + std::to_string(Time::FrameCount())); });
    AsyncTaskScheduler::PostDelayed([&] { calls.push_back("now@" + std::to_string(Time::FrameCount())); },
                                    -1);
    AsyncTaskScheduler::PostDelayed([&] { calls.push_back("half@" + std::to_string(Time::FrameCount())); },
                                    0.5f);
    AsyncTaskScheduler::Post(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"now@0"}));
    for (int i = 0; i < 4; ++i)
        Engine::Frame(0.125f);
    EXPECT_EQ(calls, (std::vector<std::string>{"now@0", "post@1", "half@4"}));
}

TEST_F(SchedulerTest, StartRoutineStaticRunsTheActionAfterTheRoutine) {
    int stage = 0;
    // The coroutine reaches stage through the lambda object, so the lambda is a named local that
    // outlives the suspension.
    auto routine = [&]() -> Task {
        stage = 1;
        co_await NextFrame();
        stage = 2;
    };
    // The action yields 3 only if the routine has finished; running too early would leave -1
    // instead. The check for 1 right after the call shows that the routine's first part runs
    // synchronously.
    AsyncTaskScheduler::StartRoutineStatic(routine(), [&] { stage = stage == 2 ? 3 : -1; });
    EXPECT_EQ(stage, 1);
    Engine::Frame(0.1f);
    EXPECT_EQ(stage, 3);
}

TEST_F(SchedulerTest, NothingRunsOnceTheSchedulerIsDestroyed) {
    ASSERT_NE(AsyncTaskScheduler::sInstance(), nullptr);
    Destroy(SceneObject::Find("AsyncTaskScheduler"));
    EXPECT_EQ(AsyncTaskScheduler::sInstance(), nullptr);
    bool ran = false;
    AsyncTaskScheduler::Post([&] { ran = true; });
    // The lambda is called here, yet ran must stay false: a Task does not enter its body until
    // something starts it, and with the scheduler gone nothing does. The last check makes sure
    // that these calls did not bring the scheduler object back.
    AsyncTaskScheduler::StartRoutineStatic([&]() -> Task {
        ran = true;
        co_return;
    }());
    Engine::Frame(0.1f);
    Engine::Frame(0.1f);
    EXPECT_FALSE(ran);
    EXPECT_EQ(SceneObject::Find("AsyncTaskScheduler"), nullptr);
}

// With a limit of 1, A runs, A2 is chained to it and B waits. Cancelling the key takes the whole
// chain, with cancel and clear for one task before the next one's turn. The second cancel finds
// nothing and returns false.
TEST_F(SchedulerTest, CancelRemovesOnceAndHandsTheSlotOn) {
    AsyncTaskScheduler::AddTask(Probe("a", "A", 5, "T", 1), false);
    AsyncTaskScheduler::AddTask(Probe("a", "A2", 5, "T", 1), false);
    AsyncTaskScheduler::AddTask(Probe("b", "B", 1, "T", 1), false);
    Engine::Frame(0.1f);
    EXPECT_TRUE(AsyncTaskScheduler::CancelTask("a"));
    EXPECT_FALSE(AsyncTaskScheduler::CancelTask("a"));
    EXPECT_EQ(gLog, (Log{"A start@0", "A cancel main", "A clear main", "A2 cancel dup", "A2 clear dup"}));
    // Eight more frames go well past frame 5, where A would have logged its end if it had been
    // resumed.
    for (int i = 0; i < 8; ++i)
        Engine::Frame(0.1f);
    // The cancelled task never resumes; B takes the slot one frame later and ends normally.
    EXPECT_EQ(gLog, (Log{"A start@0", "A cancel main", "A clear main", "A2 cancel dup", "A2 clear dup",
                         "B start@2", "B end@3", "B clear main"}));
    // Freeing A's slot twice would push this count below zero.
    EXPECT_EQ(AsyncTaskScheduler::sInstance()->RunningCount("T"), 0);
    EXPECT_EQ(AsyncTaskScheduler::sInstance()->PoolSize(), 2u);
}

// A task that cancels itself while it runs must not be removed a second time.
class SelfCancelTask : public AsyncTaskAdapter {
public:
    using AsyncTaskAdapter::AsyncTaskAdapter;
    Task DoTask() override {
        // Keeps the task alive while CancelTask removes it from the scheduler in the middle of its
        // own body.
        auto self = shared_from_this();
        AsyncTaskScheduler::CancelTask(mUrl);
        gLog.push_back("after cancel");
        co_return;
    }
    void OnClear(bool) override { gLog.push_back("clear"); }
};

// All of this happens inside AddTask: the body starts, the cancel clears the task, then the body
// runs on to its normal end. That end must notice the earlier removal, or "clear" would be logged
// twice and the count would drop to -1. The extra frame gives a late second removal time to show.
TEST_F(SchedulerTest, CancelFromInsideTheTaskRemovesOnce) {
    auto t = std::make_shared<SelfCancelTask>("s");
    t->SetTaskTag("T");
    t->SetTaskCountLimit(1);
    AsyncTaskScheduler::AddTask(t, false);
    Engine::Frame(0.1f);
    EXPECT_EQ(gLog, (Log{"clear", "after cancel"}));
    EXPECT_EQ(AsyncTaskScheduler::sInstance()->RunningCount("T"), 0);
    EXPECT_EQ(AsyncTaskScheduler::sInstance()->PoolSize(), 1u);
}

// B never started, yet it still gets its cancel and clear hooks. Its removal must not lower the
// count, since the one slot belongs to A. The frames after A's end in frame 2 show that B does not
// start later.
TEST_F(SchedulerTest, CancelOfAPendingTaskFreesNoSlot) {
    AsyncTaskScheduler::AddTask(Probe("a", "A", 2, "T", 1), false);
    AsyncTaskScheduler::AddTask(Probe("b", "B", 1, "T", 1), false);
    EXPECT_TRUE(AsyncTaskScheduler::CancelTask("b"));
    EXPECT_EQ(AsyncTaskScheduler::sInstance()->RunningCount("T"), 1);
    for (int i = 0; i < 4; ++i)
        Engine::Frame(0.1f);
    EXPECT_EQ(gLog, (Log{"A start@0", "B cancel main", "B clear main", "A end@2", "A clear main"}));
}

// Waits one frame before throwing, so the exception arises while a frame is running and not inside
// AddTask.
class FailingTask : public AsyncTaskAdapter {
public:
    using AsyncTaskAdapter::AsyncTaskAdapter;
    Task DoTask() override {
        co_await NextFrame();
        throw std::runtime_error("broken");
    }
};

TEST_F(SchedulerTest, AFailingTaskStillFreesItsKey) {
    AsyncTaskScheduler::AddTask(std::make_shared<FailingTask>("f"), false);
    // The exception must not escape from this call, or the check below would not be reached.
    Engine::Frame(0.1f);
    EXPECT_FALSE(AsyncTaskScheduler::sInstance()->HasTask("f"));
}

} // namespace
