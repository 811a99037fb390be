/*
 * Brings the game up when its component wakes and afterwards reports how long the player stays.
 * Awake claims the singleton, then passes the initialisers one by one to RunStep, which notes each
 * outcome in a process-wide StartupState and ends the chain at the first exception. InitSDK closes
 * the chain: it reads the user type, creates the ad object and sends the entry event, and a
 * coroutine keeps asking while the user still counts as organic. Focus changes drive a separate
 * clock kept in dLastExitTime, whose whole minutes go out through Upload103.
 */
#include "core/GameMain.h"

#include <exception>

#include "ads/AdCtrl.h"
#include "core/DataMgr.h"
#include "core/LogicCtrl.h"
#include "core/PropCtrl.h"
#include "engine/base/Application.h"
#include "engine/base/Clock.h"
#include "engine/base/Debug.h"
#include "engine/base/ProcessState.h"
#include "engine/base/Resources.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/Log.h"
#include "gamesdk/GameSdkManager.h"
#include "gamesdk/Protocol103Params.h"
#include "productreward/ProductRewardCtrl.h"
#include "ui/LanguageCtrl.h"
#include "ui/MainMenu.h"
#include "wallet/LocalWindfall.h"
#include "wallet/MoneyPanel.h"

namespace quokka::core {

engine::Ref<GameMain> GameMain::s_Instance;
// Stays false until InitSDK has asked; while it is false, LogicCtrl::GetLHJRewardID gives the cash
// outcomes no weight.
bool GameMain::IsMoneyUser = false;
std::string GameMain::dLastExitTime;

using engine::Clock;
using engine::Debug;
using foundation::Log;

namespace {

struct StartupState {
    std::vector<std::string> steps;
    bool failed = false;
    bool packagedData = false;
    std::string error;
};

// Built on first use and later overwritten in place, so references handed out by StartupSteps and
// StartupError stay valid across ResetStatics but then show empty contents.
StartupState& Startup() {
    static StartupState s;
    return s;
}

// Registered once and reused, so a listener added again is the same one.
const std::function<void()>& InitFinishedListener() {
    static const std::function<void()> listener = [] {
        Debug::Log(std::string(" GameSdk Init Finished initFinished = ") +
                   (gamesdk::GameSdkManager::Instance()->initFinished() ? "True" : "False"));
    };
    return listener;
}

} // namespace

void GameMain::Awake() {
    engine::Application::SetTargetFrameRate(60);
    if (!s_Instance) {
        s_Instance = this;
    } else if (s_Instance.get() != this) {
        // A second GameMain removes its whole object and leaves here, so the initialisers below do
        // not run again for it.
        engine::Destroy(gameObject());
        return;
    }
    Log::print("GameMain Awake in scene", engine::SceneManager::ActiveSceneName());
    Log::printc("GameMain Init");
    engine::DontDestroyOnLoad(gameObject());
    Debug::SetEnabled(false);
    // The store's errors are the game's: they reach its log even with the engine console off.
    engine::PlayerPrefs::SetErrorListener([](const std::string& line) { Log::E(line); });

    // Later steps rely on earlier ones: the day check inside PropCtrl.InitData calls
    // into LogicCtrl, ProductRewardCtrl, the daily tasks and this component.
    if (!RunStep("LanguageCtrl.Init", [] { ui::LanguageCtrl::Init(); })) return;
    if (!RunStep("LogicCtrl.Init", [] { LogicCtrl::Init(); })) return;
    if (!RunStep("ProductRewardCtrl.Init", [] { productreward::ProductRewardCtrl::Init(); })) return;
    if (!RunStep("DataMgr.Init", [] { DataMgr::Init(); })) return;
    if (!RunStep("PropCtrl.InitData", [] { PropCtrl::InitData(); })) return;
    if (!RunStep("LocalWindfall.Init", [] { wallet::LocalWindfall::Init(); })) return;
    // The result is dropped because no step follows; a failure is still recorded by RunStep.
    RunStep("InitSDK", [this] { InitSDK(); });
}

// Turns an exception into a recorded stop. If DataMgr.Init throws, the list ends with
// "DataMgr.Init failed" after three plain names, and PropCtrl.InitData is not run. What is not
// derived from std::exception passes through to the caller.
bool GameMain::RunStep(const char* name, const std::function<void()>& step) {
    auto& s = Startup();
    try {
        step();
    } catch (const std::exception& e) {
        // Say where start-up stopped and why; a broken packaged resource is a fault of the build.
        s.steps.push_back(std::string(name) + " failed");
        s.failed = true;
        // The pointer form of the cast yields nullptr for other exception types instead of
        // throwing, and catching by reference keeps the real type to test.
        s.packagedData = dynamic_cast<const engine::ResourceError*>(&e) != nullptr;
        s.error = std::string(name) + ": " + e.what();
        Log::E("GameMain", "start-up stopped at", name, ":", e.what());
        return false;
    }
    s.steps.emplace_back(name);
    return true;
}

void GameMain::InitSDK() {
    gamesdk::GameSdkManager::Instance()->AddInitFinishedListener(InitFinishedListener());
    IsMoneyUser = !gamesdk::GameSdkManager::Instance()->IsOrganicUser(true);
    // A user already known as non-organic needs no polling.
    if (!IsMoneyUser) StartTask(IUpdateChannel());
    AddADCtrl();
    LogicLog();
}

// Asks once without waiting, then after each half-second pause. The 101st pause ends the task
// before another question, so there are 101 questions at most, the last about 50 seconds in; after
// that IsMoneyUser stays false.
engine::Task GameMain::IUpdateChannel() {
    int counter = 0;
    while (true) {
        IsMoneyUser = !gamesdk::GameSdkManager::Instance()->IsOrganicUser(true);
        Log::printc("money user", IsMoneyUser);
        if (IsMoneyUser) {
            // Both views may have drawn themselves for the old answer, and either can be absent
            // from the current scene.
            if (ui::MainMenu* menu = ui::MainMenu::sInstance) menu->UpdateBtns();
            if (wallet::MoneyPanel* money = wallet::MoneyPanel::s_Instance.get()) money->UpdateUserType();
            co_return;
        }
        co_await engine::WaitSeconds(0.5);
        if (++counter >= 101) co_return;
    }
}

void GameMain::AddADCtrl() {
    // The ad policy lives as long as the run, like the statistics client's objects.
    engine::SceneObject* adctrl = engine::SceneObject::Create("adctrl");
    engine::DontDestroyOnLoad(adctrl);
    adctrl->AddComponent<ads::AdCtrl>();
}

void GameMain::LogicLog() {
    Upload103("shooter_enter", "", "", "");
}

void GameMain::Upload103(const std::string& operationCode, const std::string& statisticsObject,
                         const std::string& entrance, const std::string& tabId) {
    Log::printc("Upload103", operationCode);
    gamesdk::Protocol103Params params;
    params.SetOpCode(operationCode).SetStatisticsObject(statisticsObject).SetEntrance(entrance).SetTab(tabId);
    gamesdk::GameSdkManager::Instance()->Protocol103(params);
}

bool GameMain::IsABPlanB() {
    // A missing key reads as 1, so a player without a stored plan is not in plan B.
    return engine::PlayerPrefs::GetInt("ABplan", 1) == 2;
}

void GameMain::LogSecondDay() {
    Invoke("LogSecondDayDelay", 5, &GameMain::LogSecondDayDelay);
}

void GameMain::LogSecondDayDelay() {}

// Reports whole minutes and drops the rest: 59 seconds send nothing, 150 seconds send "2". A
// negative span, after the local clock was set back, also falls under the limit.
void GameMain::OnApplicationFocus(bool focus) {
    if (focus) {
        ResetGameSecond();
        return;
    }
    int seconds = GetGameSecond();
    if (seconds >= 60) Upload103("shooter_online", std::to_string(seconds / 60), "", "");
}

void GameMain::ResetGameSecond() {
    dLastExitTime = std::to_string(Clock::LocalNow().Ticks());
}

// Reading also restarts the clock, so a second call straight afterwards gives about 0. With no
// mark stored it returns 0 and sets none.
int GameMain::GetGameSecond() {
    if (dLastExitTime.empty()) return 0;
    auto last = engine::DateTime::ParseTicks(dLastExitTime);
    engine::DateTime now = Clock::LocalNow();
    // The mark moves before the parse result is checked, so unreadable text is replaced and the
    // next span can be measured.
    dLastExitTime = std::to_string(now.Ticks());
    if (!last) return 0;
    return static_cast<int>((now.Ticks() - last->Ticks()) / engine::kTicksPerSecond);
}

engine::Task GameMain::CheckRefreshDay() {
    while (true) {
        // Waiting first puts the first check a minute after the task starts.
        co_await engine::WaitSeconds(60);
        PropCtrl::CheckRefreshDay();
    }
}

const std::vector<std::string>& GameMain::StartupSteps() {
    return Startup().steps;
}
bool GameMain::StartupFailed() {
    return Startup().failed;
}
bool GameMain::StartupStoppedByPackagedData() {
    return Startup().packagedData;
}
const std::string& GameMain::StartupError() {
    return Startup().error;
}

void GameMain::ResetStatics() {
    s_Instance = nullptr;
    IsMoneyUser = false;
    dLastExitTime.clear();
    Startup() = StartupState{};
}

namespace {
const engine::ProcessState::Registration kProcessState{engine::ProcessState::Stage::Game,
                                                       &GameMain::ResetStatics};
} // namespace

} // namespace quokka::core
