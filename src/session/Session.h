#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cli/ExitCode.h"

namespace quokka::session {

struct SessionOptions {
    uint64_t seed = 1;
    double gameSeconds = 120;
    int fps = 60;
    std::string dataDir;             // empty: the default persistent data directory
    std::string install = "organic"; // "organic" or "campaign:<file>"
    // The campaign file of a "campaign:<file>" install, else empty.
    std::string CampaignFile() const {
        const std::string prefix = "campaign:";
        return install.rfind(prefix, 0) == 0 ? install.substr(prefix.size()) : std::string();
    }
    double adFill = 1.0;
    bool reachable = true;
    // Every clock on the wall clock instead of the session's game time.
    bool realtime = false;
    // Game time: the device's local time the session starts at, as ticks; 0: the real time now.
    int64_t startTicks = 0;
    // A fresh install that counts as a player of the earlier version (the lucky spin's gifts open).
    bool veteran = false;
};

// One run of the game: the data directory, preferences and settings, the scenes,
// and the frames. The headless runner and the terminal front end both drive it.
class DataDirLock;
class SessionClock;

class Session {
public:
    explicit Session(SessionOptions options);
    ~Session();

    // Locks and prepares the data directory and the preference store, and sets the clocks;
    // false with a one-line reason.
    bool Open(std::string& error);
    // Loads the start scene, which starts the game.
    void Start();
    // One frame of 1/fps seconds.
    void Frame();
    // Why the game cannot go on (start-up stopped on a broken data file), or empty.
    std::string Failure() const;
    // Game seconds run so far.
    double Elapsed() const { return mElapsed; }
    const SessionOptions& Options() const { return mOptions; }
    // The game clock's device time; the wall clock in real time.
    int64_t DeviceTicks() const;
    // The data directory in use.
    const std::string& DataDir() const { return mDir; }
    // Saves progress, closes the store and gives the data directory free.
    void Close();
    // Close when the game stops: says on stderr why, if it failed, and gives the exit code
    // (cli::ExitCode StartUp, NotStored, else Done).
    cli::ExitCode CloseAndReport();

private:
    void Release();

    SessionOptions mOptions;
    std::string mDir;
    std::unique_ptr<DataDirLock> mLock;
    std::unique_ptr<SessionClock> mClock;
    double mElapsed = 0;
    bool mOpen = false;
    bool mGameLoaded = false;
};

// Clears the player's progress in the data directory (preferences, ball set,
// statistics queue, log); false with a reason (also when another process uses it).
bool ResetProgress(const std::string& dataDir, std::string& error);

} // namespace quokka::session
