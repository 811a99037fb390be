/*
 * Drives a PostScheduler by hand and compares the three places its state shows: the numbered lines
 * in post_datas.txt, the scheduled and posted counters in PlayerPrefs, and the order in which
 * bodies reach the poster. Tests set the file and counters before Make() to imitate an earlier
 * launch, wait for the background read, then queue bodies and run DoSchedule passes. The first
 * pass after the read is the reload, which merges the file with the counters; later passes number,
 * write and post. Some tests hold the poster's answers back to freeze the queue with one post
 * under way.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "engine/store/PlayerPrefs.h"
#include "gamesdk/Cipher.h"
#include "gamesdk/GameSdkManager.h"
#include "gamesdk/PostScheduler.h"
#include "gamesdk/SdkTestSupport.h"

using namespace quokka;
using engine::PlayerPrefs;
using gamesdk::PostScheduler;

namespace {

// A scheduler whose posts go to a list; each answer is decided by `succeed`.
class QueueTest : public test::SdkTest {
protected:
    // The body is recorded before the answer is chosen, so `posted` counts attempts and not
    // deliveries. The poster captures the fixture, so the scheduler must not outlive the test that
    // made it. Success hands the same data back; failure hands back nullopt.
    std::unique_ptr<PostScheduler> Make() {
        auto s = std::make_unique<PostScheduler>(nullptr);
        s->SetPoster([this](const std::string& data, PostScheduler::PostCallback cb) {
            posted.push_back(data);
            if (holdAnswers) {
                // Callback and data are captured by value, because the answer is given after this
                // poster call has returned.
                held.push_back([cb, data] { cb(data); });
                return;
            }
            cb(succeed ? std::optional<std::string>(data) : std::nullopt);
        });
        return s;
    }
    // The wait is bounded at 5000 sleeps of 200 microseconds, about a second at the least, so a
    // stuck write shows up as a failed expectation instead of a hang.
    static void Pass(PostScheduler& s, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            s.DoSchedule();
            // Let the writing thread finish so each pass sees the hand-over completed.
            for (int n = 0; n < 5000 && s.IsWriting(); ++n)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    // Reading finishes on its own, without DoSchedule. Waiting here makes the next pass the
    // reload, which the pass counts in the tests rely on.
    static void WaitRead(PostScheduler& s) {
        for (int n = 0; n < 5000 && !s.IsRead(); ++n)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before a scheduler is made to read it.
    void WriteQueueFile(const std::string& text) {
        std::ofstream(dir / "post_datas.txt", std::ios::binary) << text;
    }

    std::vector<std::string> posted;
    // Answers kept back while holdAnswers is set. Nothing runs them by itself; a test takes one
    // out and calls it to confirm the post.
    std::vector<std::function<void()>> held;
    // Both flags are read at the moment of posting, so a test can change them between passes.
    // holdAnswers is checked first and makes `succeed` irrelevant.
    bool succeed = true;
    bool holdAnswers = false;
};

// Body(1) is [{"pn":4,"op":"r1"}]. The number inside tells the bodies apart, which is how order
// and repeats are recognised.
std::string Body(int i) {
    return "[{\"pn\":4,\"op\":\"r" + std::to_string(i) + "\"}]";
}

} // namespace

// Queued right after the read, before the reload pass has run. Four passes cover the reload, the
// numbering and all three confirmations.
TEST_F(QueueTest, FirstLaunchNumbersWritesAndConfirmsInOrder) {
    auto s = Make();
    WaitRead(*s);
    for (int i = 1; i <= 3; ++i)
        s->SchedulePostData(Body(i));
    Pass(*s, 4);
    // Delivered lines stay in the file: confirming a post moves the posted counter and leaves the
    // text alone until a later reload drops it.
    EXPECT_EQ(ReadQueueFile(), "1>" + Body(1) + "\n2>" + Body(2) + "\n3>" + Body(3) + "\n");
    EXPECT_EQ(PlayerPrefs::GetInt("game_sdk_scheduled_count"), 3);
    EXPECT_EQ(PlayerPrefs::GetInt("game_sdk_posted_count"), 3);
    EXPECT_EQ(posted, (std::vector<std::string>{Body(1), Body(2), Body(3)}));
}

TEST_F(QueueTest, TwelveInOneFrameAreNumberedTenThenTwo) {
    auto s = Make();
    WaitRead(*s);
    holdAnswers = true;
    for (int i = 1; i <= 12; ++i)
        s->SchedulePostData(Body(i));
    Pass(*s); // the reload of an empty file
    Pass(*s);
    // Two passes have run and the count is 10, so the reload pass numbered nothing and the next
    // took ten of the twelve. The other two wait in mWriteQueue for the third pass.
    EXPECT_EQ(s->mScheduleCount, 10);
    EXPECT_EQ(s->mWriteQueue.size(), 2u);
    Pass(*s);
    EXPECT_EQ(s->mScheduleCount, 12);
    std::string file = ReadQueueFile();
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 12);
    // The second batch goes on from the first one's count, so the last body carries 12 and not 2.
    EXPECT_NE(file.find("12>" + Body(12) + "\n"), std::string::npos);
    // One post in flight, however many frames pass.
    EXPECT_EQ(posted.size(), 1u);
}

TEST_F(QueueTest, RestartPostsOnlyPendingLinesInOrderAndRewritesTheFile) {
    WriteQueueFile("1>" + Body(1) + "\n2>" + Body(2) + "\n3>" + Body(3) + "\n4>" + Body(4) + "\n5>" +
                   Body(5) + "\n");
    PlayerPrefs::SetInt("game_sdk_posted_count", 3);
    PlayerPrefs::SetInt("game_sdk_scheduled_count", 5);
    auto s = Make();
    holdAnswers = true;
    s->SchedulePostData(Body(6)); // before the file has been read
    WaitRead(*s);
    Pass(*s);
    // The reload rewrites the file with the pending lines alone. Body 6 is not there yet; the next
    // pass appends it.
    EXPECT_EQ(ReadQueueFile(), "4>" + Body(4) + "\n5>" + Body(5) + "\n");
    Pass(*s);
    EXPECT_EQ(ReadQueueFile(), "4>" + Body(4) + "\n5>" + Body(5) + "\n6>" + Body(6) + "\n");
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(held.size(), 1u);
        auto answer = held.front();
        // The answer was copied out first, since clearing destroys the stored one. Clearing before
        // the call means a post made in response to the answer would still be kept for the next
        // round.
        held.clear();
        answer();
        Pass(*s);
    }
    EXPECT_EQ(posted, (std::vector<std::string>{Body(4), Body(5), Body(6)}));
    EXPECT_EQ(PlayerPrefs::GetInt("game_sdk_posted_count"), 6);
}

TEST_F(QueueTest, BrokenLinesAreDroppedAtReload) {
    // Five kinds of line: no separator, a body cut short, a whole line, a number that does not
    // parse, and a number with spaces around it. The last is accepted and written back as plain
    // "10>".
    WriteQueueFile("no separator here\n" + std::string("7>[{\"pn\":4,\"op\":\"cut") + "\n8>" + Body(8) +
                   "\nx>" + Body(9) + "\n 10 > " + Body(10) + "\n");
    auto s = Make();
    WaitRead(*s);
    holdAnswers = true;
    Pass(*s);
    EXPECT_EQ(ReadQueueFile(), "8>" + Body(8) + "\n10>" + Body(10) + "\n");
    EXPECT_TRUE(Logged("PostScheduler.HandleDataLine: broken line: 7>[{\"pn\":4,\"op\":\"cut"));
    // A line without a separator is dropped as well, but without this message, unlike the line
    // whose body is cut.
    EXPECT_FALSE(Logged("broken line: no separator"));
    // "x" reads as 0, which is not above the posted count: already delivered.
    EXPECT_FALSE(Logged("broken line: x>"));
    EXPECT_EQ(posted, std::vector<std::string>{Body(8)});
}

TEST_F(QueueTest, GapOfADroppedLineDoesNotResendDeliveredLines) {
    WriteQueueFile("4>[{\"pn\":4,\"op\":\"cut\n5>" + Body(5) + "\n6>" + Body(6) + "\n");
    PlayerPrefs::SetInt("game_sdk_posted_count", 3);
    PlayerPrefs::SetInt("game_sdk_scheduled_count", 6);
    {
        // The inner scope ends this scheduler's life, so the second one below starts from the file
        // and the counters alone.
        auto s = Make();
        WaitRead(*s);
        Pass(*s, 3);
    }
    EXPECT_EQ(posted, (std::vector<std::string>{Body(5), Body(6)}));
    EXPECT_EQ(PlayerPrefs::GetInt("game_sdk_posted_count"), 6);
    // The next launch finds both lines delivered.
    posted.clear();
    auto s = Make();
    WaitRead(*s);
    Pass(*s, 2);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(ReadQueueFile(), "");
}

TEST_F(QueueTest, UnconfirmedPostIsRetriedAtTheNextFrameAndOrderKept) {
    auto s = Make();
    WaitRead(*s);
    Pass(*s);
    // Each of the four passes tries Body(1) again, and Body(2) is not sent ahead of it. Skipping a
    // failed line would let the posted counter pass over it.
    succeed = false;
    s->SchedulePostData(Body(1));
    s->SchedulePostData(Body(2));
    Pass(*s, 4);
    EXPECT_EQ(posted, (std::vector<std::string>{Body(1), Body(1), Body(1), Body(1)}));
    succeed = true;
    Pass(*s, 3);
    // The failed attempts are still in `posted`, so the last entry is what shows that the queue
    // moved on.
    EXPECT_EQ(posted.back(), Body(2));
    EXPECT_EQ(PlayerPrefs::GetInt("game_sdk_posted_count"), 2);
}

TEST_F(QueueTest, StaleScheduledCounterNeverReusesANumber) {
    // The file outlived the counter (a crash before the preference commit).
    WriteQueueFile("1>" + Body(1) + "\n2>" + Body(2) + "\n");
    // Counting on from the stored 1 would give the new body number 2, which the file already uses.
    // The highest number found in the file wins, so the new line becomes 3.
    PlayerPrefs::SetInt("game_sdk_scheduled_count", 1);
    auto s = Make();
    WaitRead(*s);
    holdAnswers = true;
    s->SchedulePostData(Body(3));
    Pass(*s, 2);
    EXPECT_EQ(ReadQueueFile(), "1>" + Body(1) + "\n2>" + Body(2) + "\n3>" + Body(3) + "\n");
}

TEST_F(QueueTest, UnopenableFileStillPostsFromMemory) {
    auto s = Make();
    WaitRead(*s);
    // Made after the read, so the obstacle is met by the writing side; a directory present at
    // start is a different case, tested below.
    std::filesystem::create_directories(dir / "post_datas.txt"); // a directory where the file should be
    s->SchedulePostData(Body(1));
    Pass(*s, 3);
    EXPECT_EQ(posted, std::vector<std::string>{Body(1)});
    EXPECT_TRUE(Logged("PostScheduler.WriteLines: " + (dir / "post_datas.txt").string() + " is a directory"));
}

// Found at start in the queue's place, a directory or a FIFO (which would block the reader for
// ever) is kept aside untouched and the queue starts anew in a file of its own.
TEST_F(QueueTest, ANonFileInTheQueuesPlaceIsSetAsideAndTheQueueStartsAnew) {
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "directory");
        const auto queue = dir / "post_datas.txt";
        // Clears what the previous round left, including the copy set aside: comparing the start
        // of the name also matches "post_datas.txt.refused-". Otherwise the count of such entries
        // below could come to 2.
        for (auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().filename().string().rfind("post_datas.txt", 0) == 0)
                std::filesystem::remove_all(e.path());
        // The round before may have stored a count, which would give the new line a number other
        // than 1.
        PlayerPrefs::SetInt("game_sdk_scheduled_count", 0);
        held.clear();
        if (fifo)
            ASSERT_EQ(::mkfifo(queue.c_str(), 0644), 0);
        else
            std::filesystem::create_directories(queue / "inside");
        auto s = Make();
        WaitRead(*s);
        holdAnswers = true;
        s->SchedulePostData(Body(1));
        Pass(*s, 2);
        EXPECT_EQ(ReadQueueFile(), "1>" + Body(1) + "\n");
        int aside = 0;
        for (auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().filename().string().rfind("post_datas.txt.refused-", 0) == 0) {
                ++aside;
                // The type is read from the directory entry without opening it, since opening a
                // FIFO for reading could block.
                EXPECT_EQ(e.symlink_status().type(),
                          fifo ? std::filesystem::file_type::fifo : std::filesystem::file_type::directory);
            }
        EXPECT_EQ(aside, 1);
        s.reset();
    }
}

TEST_F(QueueTest, LineNumbersBeyondTheCountersRangeAreDamagedLines) {
    // Adopting any of these would leave the counter no room: it would overflow and
    // later lines would read as delivered.
    for (std::string number : {"2147483647", "2147483648", "99999999999999999999999"}) {
        // The first number still fits an int but leaves no room for the next one, the second is
        // one too large, and the third exceeds even 64 bits.
        SCOPED_TRACE(number);
        WriteQueueFile(number + ">" + Body(1) + "\n2>" + Body(2) + "\n");
        PlayerPrefs::SetInt("game_sdk_posted_count", 1);
        PlayerPrefs::SetInt("game_sdk_scheduled_count", 2);
        posted.clear();
        auto s = Make();
        WaitRead(*s);
        s->SchedulePostData(Body(3));
        Pass(*s, 4);
        EXPECT_TRUE(Logged("PostScheduler.HandleDataLine: broken line: " + number + ">"));
        EXPECT_EQ(s->mScheduleCount, 3);
        EXPECT_EQ(posted, (std::vector<std::string>{Body(2), Body(3)}));
        EXPECT_EQ(PlayerPrefs::GetInt("game_sdk_posted_count"), 3);
    }
}

TEST_F(QueueTest, CounterIsStoredOnlyOnceItsLinesAreInTheFile) {
    auto s = Make();
    WaitRead(*s);
    holdAnswers = true;
    Pass(*s); // the reload
    s->SchedulePostData(Body(1));
    // Called directly and not through Pass, which would wait for the write and hide the state in
    // between. The write has been handed over here, but its count is not stored yet.
    s->DoSchedule();
    // A kill now must not leave a counted line missing from the file.
    EXPECT_EQ(PlayerPrefs::GetInt("game_sdk_scheduled_count"), 0);
    for (int n = 0; n < 5000 && s->IsWriting(); ++n)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    // The pass after the finished write is what stores the count. The file may therefore be ahead
    // of the counter, a state the reload can repair.
    s->DoSchedule();
    EXPECT_EQ(PlayerPrefs::GetInt("game_sdk_scheduled_count"), 1);
    EXPECT_EQ(ReadQueueFile(), "1>" + Body(1) + "\n");
}

TEST_F(QueueTest, ClosingStoresTheCounterOfTheLastWrite) {
    {
        auto s = Make();
        WaitRead(*s);
        holdAnswers = true;
        Pass(*s);
        s->SchedulePostData(Body(1));
        s->DoSchedule();
        // No further pass comes to store the count, so closing has to see the write through and
        // store it itself.
        s->CloseFileStream();
    }
    EXPECT_EQ(PlayerPrefs::GetInt("game_sdk_scheduled_count"), 1);
    EXPECT_EQ(ReadQueueFile(), "1>" + Body(1) + "\n");
}
