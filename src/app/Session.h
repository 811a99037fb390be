#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace quokka::app {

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
    bool realtime = false;
    // A fresh install that counts as a player of the earlier version (the lucky spin's gifts open).
    bool veteran = false;
};

// One run of the game: the data directory, preferences and settings, the scenes,
// and the frames. The headless runner and the terminal front end both drive it.
class Session {
public:
    explicit Session(SessionOptions options) : mOptions(std::move(options)) {}
    ~Session();

    // Prepares the data directory and the preference store; false with a one-line reason.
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
    // Saves progress and closes the store.
    void Close();

private:
    SessionOptions mOptions;
    double mElapsed = 0;
    bool mOpen = false;
    bool mGameLoaded = false;
};

// Clears the player's progress in the data directory (preferences, ball set,
// statistics queue, log); false with a reason.
bool ResetProgress(const std::string& dataDir, std::string& error);

} // namespace quokka::app
