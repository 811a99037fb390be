/*
 * Runs one game session from data directory to shutdown. Open checks the directory and the install
 * option, opens the preference store and applies the settings; Start loads the start scene, and
 * Frame then steps engine and platform clocks together and moves on to the game scene once.
 * Failure reports a start-up that stopped, and Close saves and tears down. Open must succeed
 * before Start and Frame. ResetProgress works on the files alone, without a session.
 */
#include "app/Session.h"

#include <filesystem>
#include <fstream>

#include "app/Scenes.h"
#include "core/GameMain.h"
#include "engine/Application.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Resources.h"

namespace quokka::app {
namespace fs = std::filesystem;
using namespace quokka::engine;

namespace {
bool Writable(const std::string& dir, std::string& error) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        error = "cannot create data directory " + dir + ": " + ec.message();
        return false;
    }
    // Creating a directory that already exists succeeds even when it is read-only, so a real write
    // is tried.
    std::string probe = dir + "/.write-test";
    {
        // A stream that failed to open fails this write too, so one test covers both. The block
        // closes the file before it is removed.
        std::ofstream out(probe);
        if (!(out << "ok")) {
            error = "data directory is not writable: " + dir;
            return false;
        }
    }
    fs::remove(probe, ec);
    return true;
}
} // namespace

Session::~Session() {
    Close();
}

bool Session::Open(std::string& error) {
    std::string dir = mOptions.dataDir.empty() ? Application::PersistentDataPath() : mOptions.dataDir;
    if (!Writable(dir, error)) return false;
    if (mOptions.install != "organic") {
        std::string file = mOptions.CampaignFile();
        std::error_code ec;
        if (file.empty()) {
            error = "--install must be \"organic\" or \"campaign:<file>\", not \"" + mOptions.install + "\"";
            return false;
        }
        if (!fs::is_regular_file(file, ec)) {
            error = "campaign file not found: " + file;
            return false;
        }
    }
    Application::SetPersistentDataPath(dir);
    if (!PlayerPrefs::Open(dir + "/prefs.sqlite")) {
        error = "cannot open the preference store in " + dir + ": " + PlayerPrefs::OpenError();
        return false;
    }
    Application::SetInternetReachability(mOptions.reachable ? NetworkReachability::ReachableViaLocalArea
                                                            : NetworkReachability::NotReachable);
    // Needs the open store. A store that already has a version keeps it, so the option changes
    // only new players.
    if (mOptions.veteran && !PlayerPrefs::HasKey("game_version")) PlayerPrefs::SetInt("game_version", 1);
    Random::InitState(mOptions.seed);
    // A session is a run of the program: start-up runs afresh.
    core::GameMain::ResetStatics();
    ApplySessionSettings(mOptions);
    // Set last: after a failed Open, Close does nothing.
    mOpen = true;
    return true;
}

void Session::Start() {
    RegisterScenes();
    SceneManager::LoadScene(StartSceneName());
}

void Session::Frame() {
    // Game time moves by a fixed step whatever the wall clock says; an fps of 0 or less counts as
    // 60.
    float dt = 1.0f / static_cast<float>(mOptions.fps > 0 ? mOptions.fps : 60);
    Engine::Frame(dt);
    AdvancePlatformClocks(mOptions, dt);
    mElapsed += dt;
    // The start scene runs its start-up during its first frame, then the game scene follows.
    if (!mGameLoaded && SceneManager::Has(GameSceneName()) && Failure().empty()) {
        mGameLoaded = true;
        SceneManager::LoadScene(GameSceneName());
    }
}

std::string Session::Failure() const {
    if (!core::GameMain::StartupFailed()) return "";
    return "start-up stopped at " + core::GameMain::StartupError() + " (packaged data in " +
           Resources::Root() + ")";
}

void Session::Close() {
    // Makes a second call harmless, as when the destructor follows an explicit Close.
    if (!mOpen) return;
    mOpen = false;
    Engine::SetApplicationFocus(false);
    PlayerPrefs::Save();
    SecureClock::Persist();
    // Comes after the saves, while the store is still open; the store closes last.
    Engine::Reset();
    PlayerPrefs::Close();
}

bool ResetProgress(const std::string& dataDirIn, std::string& error) {
    std::string dir = dataDirIn.empty() ? Application::PersistentDataPath() : dataDirIn;
    std::error_code ec;
    if (!fs::exists(dir, ec)) return true;
    // Removing a file that does not exist is no error. The -wal and -shm files belong to the
    // SQLite database and must go with it.
    for (const char* name : {"prefs.sqlite", "prefs.sqlite-wal", "prefs.sqlite-shm", "post_datas.txt"}) {
        fs::remove(fs::path(dir) / name, ec);
        if (ec) {
            error = "cannot remove " + (fs::path(dir) / name).string() + ": " + ec.message();
            return false;
        }
    }
    for (const char* sub : {"Log", "Records", "ServerConfigs"})
        fs::remove_all(fs::path(dir) / sub, ec);
    return true;
}

} // namespace quokka::app
