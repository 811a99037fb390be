#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Task.h"

namespace quokka::core {

// The component whose creation starts the game's own logic: it initialises every
// controller in a fixed order, starts the statistics client's listeners and the
// ad policy, and holds the little global state many screens read.
class GameMain : public engine::Component {
public:
    static engine::Ref<GameMain> s_Instance;
    static bool IsMoneyUser;
    // The last focus gain as the decimal text of the local clock's tick count; memory only.
    static std::string dLastExitTime;

    // The live instance, or nullptr.
    static GameMain* Instance() { return s_Instance.get(); }

    bool IsMoneyModel() const { return IsMoneyUser; }
    // True when the stored A/B plan ("ABplan", default 1) is 2.
    static bool IsABPlanB();

    // One statistics event 103; callers pass "" for the fields they do not use.
    static void Upload103(const std::string& operationCode, const std::string& statisticsObject,
                          const std::string& entrance, const std::string& tabId);

    void InitSDK();
    void AddADCtrl();
    void LogicLog();
    // Called by the day check on each new day: LogSecondDayDelay five seconds later.
    void LogSecondDay();
    void LogSecondDayDelay();

    // The online-time clock: focus gain stores now, focus loss gives the seconds since.
    static void ResetGameSecond();
    static int GetGameSecond();

    // Repeats the day check every 60 seconds while the component lives (not started at start-up).
    engine::Task CheckRefreshDay();

    // The start-up steps done in this process, in order; the failed step ends with " failed".
    static const std::vector<std::string>& StartupSteps();
    static bool StartupFailed();
    // Why start-up stopped ("LogicCtrl.Init: data table ..."), empty when it did not.
    static const std::string& StartupError();
    // Whether that was a packaged resource missing or malformed (a fault of the build).
    static bool StartupStoppedByPackagedData();

    // Forgets the instance and the static state (tests, restart).
    static void ResetStatics();

protected:
    void Awake() override;
    void OnApplicationFocus(bool focus) override;

private:
    engine::Task IUpdateChannel();
    bool RunStep(const char* name, const std::function<void()>& step);
};

} // namespace quokka::core
