#pragma once
#include <atomic>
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
// always holds every body counted and not confirmed.
class PostScheduler {
public:
    using PostCallback = std::function<void(std::optional<std::string>)>;
    // Posts one body and reports the posted text on success, nothing on failure.
    using Poster = std::function<void(const std::string& data, PostCallback callback)>;

    // Restores the counters and starts reading the queue file.
    explicit PostScheduler(GameSdkManager* manager);
    ~PostScheduler();
    PostScheduler(const PostScheduler&) = delete;
    PostScheduler& operator=(const PostScheduler&) = delete;

    void SchedulePostData(std::string data);
    // One pass: reload once, number and write up to 10 bodies, keep one post in flight.
    void DoSchedule();
    void CheckSpecialProtocols();
    // Finishes the pending write, stores the counter it covers and stops the worker.
    void CloseFileStream();

    // Replaces the manager's post (tests and benchmarks).
    void SetPoster(Poster poster) { mPoster = std::move(poster); }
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
    void Worker();
    void ReadFile();
    void WriteLines(std::string lines, Job job);
    // Worker side of a write; the error text or empty.
    std::string SaveFile(Job job, const std::string& lines);
    // Main thread, once the worker is done: stores the counter and reports a failed write.
    void SettleWrite();
    // The line's data when it is pending and whole; nothing when it is dropped.
    std::optional<std::string> HandleDataLine(const std::string& line, int32_t& number);
    bool IsCompleteBody(const std::string& data) const;

    // The line number of each body in mPostQueue, head first.
    std::deque<int32_t> mPostNumbers;

    std::atomic<bool> mRead{false};
    std::optional<std::vector<std::string>> mReadLines;
    std::atomic<bool> mSaving{false};
    // Counter value covered by the write in progress; stored when it has finished.
    int32_t mCountToStore = -1;
    bool mCounterFull = false;

    std::mutex mJobMutex;
    std::condition_variable mJobReady;
    Job mJob = Job::None;
    bool mStop = false;
    std::string mSavingLines;
    std::string mWriteError;
    std::string mReadError;
    int mFd = -1; // the worker's
    std::thread mWorker;
    Poster mPoster;
};

} // namespace quokka::gamesdk
