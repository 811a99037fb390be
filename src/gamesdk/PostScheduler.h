#pragma once
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quokka::gamesdk {

class GameSdkManager;

// The statistics upload queue: every body is numbered, appended to "post_datas.txt"
// and posted one at a time, in order, until the server confirms it. The file is
// read and written by one long-lived worker thread; the main thread hands over
// through two atomic flags. The start-up rewrite replaces the file atomically, and
// the scheduled counter is stored only once its lines are in the file, so the file
// always holds every body counted and not confirmed. A write that fails (a full disk)
// keeps its lines in memory and is tried again, with the lines numbered meanwhile after
// them; the counter is stored once they are all in the file.
class PostScheduler {
public:
    using PostCallback = std::function<void(std::optional<std::string>)>;
    // Posts one body and reports the posted text on success, nothing on failure.
    using Poster = std::function<void(const std::string& data, PostCallback callback)>;
    // Appends to the open queue file, as write(2) does (tests: a file system that fills).
    using Writer = std::function<ssize_t(int fd, const char* data, size_t size)>;

    // Restores the counters and starts reading the queue file.
    explicit PostScheduler(GameSdkManager* manager);
    ~PostScheduler();
    PostScheduler(const PostScheduler&) = delete;
    PostScheduler& operator=(const PostScheduler&) = delete;

    void SchedulePostData(std::string data);
    // One pass: reload once, number and write up to 10 bodies, keep one post in flight.
    void DoSchedule();
    void CheckSpecialProtocols();
    // Writes what is still only in memory (the reload, a block that failed, every body
    // waiting), stores the counter it covers and stops the worker.
    void CloseFileStream();

    // Replaces the manager's post (tests and benchmarks).
    void SetPoster(Poster poster) { mPoster = std::move(poster); }
    // Set before the first write.
    void SetWriter(Writer writer) { mWriter = std::move(writer); }
    // The wait before a failed write is tried again, on the wall clock.
    void SetRetryPause(std::chrono::milliseconds pause) { mRetryPause = pause; }
    // True from a failed write until a write succeeds: counted lines are only in memory.
    bool IsWriteFailing() const { return mWriteFailing; }
    // True once nothing is waiting to be written to the file.
    bool IsIdle() const { return mWriteQueue.empty() && !mSaving.load(std::memory_order_acquire); }
    // True while a write is handed to the writing thread.
    bool IsWriting() const { return mSaving.load(std::memory_order_acquire); }
    bool IsRead() const { return mRead.load(std::memory_order_acquire); }

    bool mUploaded19 = false;
    bool mUploaded104 = false;
    int32_t mPostedCount = 0;
    int32_t mScheduleCount = 0;
    std::string mFilePath;
    int32_t mReadLineCount = 0;
    bool mPosting = false;
    GameSdkManager* mManager = nullptr;
    std::deque<std::string> mPostQueue;
    std::deque<std::string> mWriteQueue;

    // Line numbers above this are a damaged line: the counter must keep room to go on.
    static constexpr int32_t kMaxLineNumber = INT32_MAX - (1 << 24);

private:
    enum class Job { None, Rewrite, Append };
    // Lines for the file and the counter value they bring it up to (-1: none).
    struct Block {
        Job job = Job::None;
        std::string lines;
        int32_t count = -1;
    };
    void Worker();
    void ReadFile();
    // The first pass after the read: queues the pending lines and rewrites the file to them.
    void Reload();
    // Numbers up to `most` waiting bodies and hands them over as one block.
    void NumberBlock(size_t most);
    // The lines of up to `most` waiting bodies, numbered and queued for posting.
    std::string NumberLines(size_t most);
    void AddToRetry(std::string lines);
    void WriteLines(Block block);
    // Worker side of a write; the error text or empty. A failed append leaves in `lines`
    // what did not reach the file.
    std::string SaveFile(Job job, std::string& lines);
    // Main thread, once the worker is done: stores the counter of a block written whole,
    // or keeps what is left of it for another try.
    void SettleWrite();
    void WaitForWrite();
    bool HasUnwritten() const { return mRetry.job != Job::None; }
    // The line's data when it is pending and whole; nothing when it is dropped.
    std::optional<std::string> HandleDataLine(const std::string& line, int32_t& number);
    bool IsCompleteBody(const std::string& data) const;

    // The line number of each body in mPostQueue, head first.
    std::deque<int32_t> mPostNumbers;

    std::atomic<bool> mRead{false};
    std::optional<std::vector<std::string>> mReadLines;
    std::atomic<bool> mSaving{false};
    // The read has ended, whether or not it succeeded.
    std::atomic<bool> mReadDone{false};
    // The block in the worker's hands (its lines are the worker's until it is done).
    Job mInHandJob = Job::None;
    int32_t mInHandCount = -1;
    // A block that could not be written, and when to try it again.
    Block mRetry;
    std::chrono::steady_clock::time_point mRetryAt{};
    std::chrono::milliseconds mRetryPause{1000};
    bool mWriteFailing = false;
    bool mCounterFull = false;
    bool mClosed = false;

    std::mutex mJobMutex;
    std::condition_variable mJobReady;
    std::condition_variable mJobDone;
    Job mJob = Job::None;
    bool mStop = false;
    std::string mSavingLines;
    std::string mUnwritten;
    std::string mWriteError;
    std::string mReadError;
    int mFd = -1; // the worker's
    std::thread mWorker;
    Poster mPoster;
    Writer mWriter;
};

} // namespace quokka::gamesdk
