/*
 * Tests coroutine tasks run by a component, its timed calls and the queue to the main thread. Time
 * moves only when a test calls Engine::Frame or Engine::Advance, so the frame in which something
 * resumes can be checked exactly. The small coroutines report through references to locals of the
 * test, which must therefore outlive the last step of the task.
 */
#include <atomic>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"

using namespace quokka::engine;
using quokka::test::EngineTest;

namespace {
// Has no behaviour of its own; tasks and timed calls need a component to belong to.
class Host : public Component {};

Task Steps(std::vector<int64_t>& frames) {
    frames.push_back(Time::FrameCount());
    co_await NextFrame();
    frames.push_back(Time::FrameCount());
    co_await WaitSeconds(0.5);
    frames.push_back(Time::FrameCount());
}

Task Child(std::vector<std::string>& log) {
    log.push_back("child start");
    co_await NextFrame();
    log.push_back("child end");
}

// Awaiting the child runs its first step at once, and the parent goes on in the same frame in
// which the child ends.
Task Parent(std::vector<std::string>& log) {
    log.push_back("parent start");
    co_await Child(log);
    log.push_back("parent after child");
}

// Has no end of its own, so the count shows precisely when the engine stopped resuming it: one
// pass at the start, then one for each frame.
Task Forever(int& passes) {
    for (;;) {
        ++passes;
        co_await NextFrame();
    }
}

Task Throws() {
    co_await NextFrame();
    throw std::runtime_error("boom");
}
} // namespace

using Tasks = EngineTest;

TEST_F(Tasks, FirstStepRunsAtOnceAndWaitsResumeInTheRightFrame) {
    auto* h = SceneObject::Create("h")->AddComponent<Host>();
    std::vector<int64_t> frames;
    Engine::Frame(0.1f); // frame 1
    h->StartTask(Steps(frames));
    EXPECT_EQ(frames, std::vector<int64_t>{1});
    Engine::Frame(0.1f); // frame 2: after the next-frame wait
    EXPECT_EQ(frames, (std::vector<int64_t>{1, 2}));
    for (int i = 0; i < 4; ++i)
        Engine::Frame(0.1f); // frames 3..6, 0.4 s
    EXPECT_EQ(frames.size(), 2u);
    Engine::Frame(0.1f); // frame 7: 0.5 s after the wait began
    EXPECT_EQ(frames, (std::vector<int64_t>{1, 2, 7}));
}

TEST_F(Tasks, NestedTaskResumesParentWhenDone) {
    auto* h = SceneObject::Create("h")->AddComponent<Host>();
    std::vector<std::string> log;
    auto handle = h->StartTask(Parent(log));
    EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start"}));
    EXPECT_TRUE(handle.IsRunning());
    Engine::Frame(0.016f);
    EXPECT_EQ(log,
              (std::vector<std::string>{"parent start", "child start", "child end", "parent after child"}));
    EXPECT_FALSE(handle.IsRunning());
}

TEST_F(Tasks, StopDeactivateAndDestroyEndTasks) {
    auto* o = SceneObject::Create("h");
    auto* h = o->AddComponent<Host>();
    int a = 0, b = 0;
    auto ha = h->StartTask(Forever(a));
    Engine::Frame(0.016f);
    // One pass came from StartTask itself and one from the frame.
    EXPECT_EQ(a, 2);
    h->StopTask(ha);
    Engine::Frame(0.016f);
    EXPECT_EQ(a, 2);

    h->StartTask(Forever(b));
    o->SetActive(false);
    Engine::Frame(0.016f);
    o->SetActive(true);
    Engine::Frame(0.016f);
    EXPECT_EQ(b, 1) << "deactivation ends the task for good";

    int c = 0;
    h->StartTask(Forever(c));
    Destroy(o);
    Engine::Frame(0.016f);
    // The single pass is the one made by StartTask; the frame after Destroy adds none.
    EXPECT_EQ(c, 1);

    auto* inactive = SceneObject::Create("off");
    inactive->SetActive(false);
    int d = 0;
    // On an inactive object not even the first step runs, and the handle comes back already ended.
    EXPECT_FALSE(inactive->AddComponent<Host>()->StartTask(Forever(d)).IsRunning());
    EXPECT_EQ(d, 0);
}

TEST_F(Tasks, WaitUntilAndRealtimeIgnoreTimeScale) {
    auto* h = SceneObject::Create("h")->AddComponent<Host>();
    bool flag = false, resumed = false, realDone = false;
    // The state comes in as parameters, not captures: a coroutine keeps its parameters in its own
    // frame, while captures would be gone with the temporary lambda once this statement ends.
    h->StartTask([](bool& f, bool& r) -> Task {
        co_await WaitUntil([&f] { return f; });
        r = true;
    }(flag, resumed));
    h->StartTask([](bool& done) -> Task {
        co_await WaitSecondsRealtime(0.3);
        done = true;
    }(realDone));
    Time::SetTimeScale(0);
    // 0.2 s of real time is short of the 0.3 s wait; the second advance makes it 0.4 s. Game time
    // stands still throughout.
    Engine::Advance(0.2, 0.1f);
    EXPECT_FALSE(resumed);
    EXPECT_FALSE(realDone);
    flag = true;
    Engine::Advance(0.2, 0.1f);
    EXPECT_TRUE(resumed);
    EXPECT_TRUE(realDone);
    Time::SetTimeScale(1);
}

TEST_F(Tasks, ExceptionIsReportedAndFrameGoesOn) {
    auto* h = SceneObject::Create("h")->AddComponent<Host>();
    // Output is off only around the frame that throws; the exception is still counted and its text
    // kept. The throw comes after a frame wait, so it reaches the engine's frame and not
    // StartTask.
    Debug::SetEnabled(false);
    h->StartTask(Throws());
    Engine::Frame(0.016f);
    Debug::SetEnabled(true);
    EXPECT_EQ(Engine::ExceptionCount(), 1);
    EXPECT_NE(Engine::LastException().find("boom"), std::string::npos);
}

TEST_F(Tasks, InvokeRepeatAndCancel) {
    auto* h = SceneObject::Create("h")->AddComponent<Host>();
    int once = 0, rep = 0;
    h->Invoke("Once", 0.25f, [&] { ++once; });
    h->InvokeRepeating("Rep", 0.1f, 0.1f, [&] { ++rep; });
    EXPECT_TRUE(h->IsInvoking("Once"));
    Engine::Advance(0.2, 0.05f);
    EXPECT_EQ(once, 0);
    // At 0.3 s the single call due at 0.25 s has run, and the repeating one has run at 0.1, 0.2
    // and 0.3 s.
    Engine::Advance(0.1, 0.05f);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(h->IsInvoking("Once"));
    EXPECT_EQ(rep, 3);
    h->CancelInvoke("Rep");
    Engine::Advance(0.3, 0.05f);
    EXPECT_EQ(rep, 3);
}

TEST_F(Tasks, MainThreadQueueFromOtherThreads) {
    std::atomic<int> ranOnOtherThread{0};
    std::vector<int> seen;
    std::thread::id mainId = std::this_thread::get_id();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i)
                Engine::PostToMainThread([&, t] {
                    if (std::this_thread::get_id() != mainId) ++ranOnOtherThread;
                    // Needs no lock, because the posted functions run one after another on the
                    // main thread. The order between the posting threads is not fixed, so only the
                    // total is checked.
                    seen.push_back(t);
                });
        });
    for (auto& th : threads)
        th.join();
    // Posting only queues: even with all threads joined, nothing runs before the next frame.
    EXPECT_TRUE(seen.empty());
    Engine::Frame(0.016f);
    EXPECT_EQ(seen.size(), 400u);
    EXPECT_EQ(ranOnOtherThread, 0);
}
