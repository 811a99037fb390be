#include "session/Session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "cli/ExitCode.h"
#include "core/GameMain.h"
#include "engine/base/Application.h"
#include "engine/base/Clock.h"
#include "engine/base/DataFile.h"
#include "engine/base/Debug.h"
#include "engine/base/ProcessState.h"
#include "engine/base/Random.h"
#include "engine/base/Resources.h"
#include "engine/scene/Engine.h"
#include "engine/store/PlayerPrefs.h"
#include "platform/AdNetwork.h"
#include "platform/AppsFlyer.h"
#include "scenes/Scenes.h"
#include "session/DataDirLock.h"
#include "session/NetworkTime.h"
#include "session/SessionClock.h"

namespace quokka::session {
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
    // Someone else's files could be swapped under the game's feet: such a directory is refused.
    if (!DataFile::CheckOwnDirectory(dir, &error)) return false;
    std::string probe = dir + "/.write-test";
    ::unlink(probe.c_str());
    int fd = DataFile::Open(probe, O_WRONLY | O_CREAT | O_EXCL);
    bool written = fd >= 0 && ::write(fd, "ok", 2) == 2;
    if (fd >= 0) ::close(fd);
    ::unlink(probe.c_str());
    if (!written) {
        error = "data directory is not writable: " + dir;
        return false;
    }
    return true;
}

void ApplySessionSettings(const SessionOptions& options) {
    auto settings = platform::AdNetwork::Instance().GetSettings();
    settings.fillRate = options.adFill;
    settings.seed = options.seed;
    // A run faster than real time moves the ad network's clock with the frames.
    settings.manualClock = !options.realtime;
    platform::AdNetwork::Instance().Configure(settings);
    platform::AppsFlyer::SetCampaignFile(options.CampaignFile());
}

void AdvancePlatformClocks(const SessionOptions& options, double seconds) {
    if (!options.realtime) platform::AdNetwork::Instance().AdvanceTime(seconds);
}
} // namespace

Session::Session(SessionOptions options) : mOptions(std::move(options)) {}

Session::~Session() {
    Close();
}

bool Session::Open(std::string& error) {
    std::string dir = mOptions.dataDir.empty() ? Application::PersistentDataPath() : mOptions.dataDir;
    if (!Writable(dir, error)) return false;
    mLock = std::make_unique<DataDirLock>();
    if (!mLock->Acquire(dir, error)) {
        mLock.reset();
        return false;
    }
    mDir = dir;
    if (mOptions.install != "organic") {
        std::string file = mOptions.CampaignFile();
        if (file.empty()) {
            error = "--install must be \"organic\" or \"campaign:<file>\", not \"" + mOptions.install + "\"";
            return false;
        }
        std::string why;
        FileState state = DataFile::Check(file, &why, Links::Follow);
        if (state != FileState::Regular) {
            error = state == FileState::Missing ? "campaign file not found: " + file : why;
            return false;
        }
    }
    // A session is a run of the program: start-up runs afresh, with the state a new process has.
    ProcessState::Reset();
    Application::SetPersistentDataPath(dir);
    if (mOptions.realtime) {
        // After a reboot the tamper-resistant clock asks the time services, when configured.
        SecureClock::SetNetworkSource(FetchNetworkTime);
    } else {
        mClock = std::make_unique<SessionClock>();
        DateTime start(mOptions.startTicks, DateTime::Kind::Local);
        // Without a start the simulated device goes on from now, or from where its last run
        // ended when that is later (game time runs ahead of the wall clock).
        if (mOptions.startTicks <= 0)
            start = DateTime(std::max(Clock::LocalNow().Ticks(), SessionClock::StoredEnd(dir)),
                             DateTime::Kind::Local);
        mClock->Open(dir, start);
        mClock->Install();
    }
    if (!PlayerPrefs::Open(dir + "/prefs.sqlite")) {
        error = "cannot open the preference store in " + dir + ": " + PlayerPrefs::OpenError();
        Release();
        return false;
    }
    Application::SetInternetReachability(mOptions.reachable ? NetworkReachability::ReachableViaLocalArea
                                                            : NetworkReachability::NotReachable);
    if (mOptions.veteran && !PlayerPrefs::HasKey("game_version")) PlayerPrefs::SetInt("game_version", 1);
    Random::InitState(mOptions.seed);
    // The ad network's SDK, new since the reset, runs on this session's clock.
    ApplySessionSettings(mOptions);
    mOpen = true;
    return true;
}

void Session::Start() {
    scenes::RegisterScenes();
    SceneManager::LoadScene(scenes::StartSceneName());
}

void Session::Frame() {
    float dt = 1.0f / static_cast<float>(mOptions.fps > 0 ? mOptions.fps : 60);
    // The clocks stand at the frame's end time while the frame runs, as the engine's own time does.
    if (mClock) mClock->Advance(dt);
    Engine::Frame(dt);
    AdvancePlatformClocks(mOptions, dt);
    mElapsed += dt;
    // The start scene runs its start-up during its first frame, then the game scene follows.
    if (!mGameLoaded && SceneManager::Has(scenes::GameSceneName()) && Failure().empty()) {
        mGameLoaded = true;
        SceneManager::LoadScene(scenes::GameSceneName());
    }
}

std::string Session::Failure() const {
    if (!core::GameMain::StartupFailed()) return "";
    return "start-up stopped at " + core::GameMain::StartupError() +
           (core::GameMain::StartupStoppedByPackagedData() ? " (packaged data in " + Resources::Root() + ")"
                                                           : "");
}

void Session::Close() {
    if (!mOpen) return;
    mOpen = false;
    Engine::SetApplicationFocus(false);
    PlayerPrefs::Save();
    SecureClock::Persist();
    Engine::Reset();
    PlayerPrefs::Close();
    if (mClock) {
        std::string error;
        if (!mClock->Save(error)) Debug::LogError(error);
    }
    Release();
}

cli::ExitCode Session::CloseAndReport() {
    std::string failure = Failure();
    Close();
    cli::ExitCode code = cli::ExitCode::Done;
    if (!failure.empty()) {
        code = cli::ExitCode::StartUp;
    } else if (failure = PlayerPrefs::Failure(); !failure.empty()) {
        code = cli::ExitCode::NotStored; // a write failed during play or in the last save at closing
    }
    if (code != cli::ExitCode::Done) std::fprintf(stderr, "quokka: %s\n", failure.c_str());
    return code;
}

int64_t Session::DeviceTicks() const {
    return mClock ? mClock->Now().Ticks() : Clock::LocalNow().Ticks();
}

void Session::Release() {
    if (mClock) {
        SessionClock::Uninstall();
        mClock.reset();
    }
    SecureClock::SetNetworkSource({});
    mLock.reset();
}

bool ResetProgress(const std::string& dataDirIn, std::string& error) {
    std::string dir = dataDirIn.empty() ? Application::PersistentDataPath() : dataDirIn;
    std::error_code ec;
    if (!fs::exists(dir, ec)) return true;
    if (!DataFile::CheckOwnDirectory(dir, &error)) return false;
    DataDirLock lock;
    if (!lock.Acquire(dir, error)) return false;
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

} // namespace quokka::session
