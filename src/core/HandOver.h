#pragma once
#include <functional>
#include <string>

namespace quokka::engine {
class SceneObject;
}

namespace quokka::core {

// The calls that start-up, the wallet and the language panel make into
// subsystems of later issues: the statistics client, the ad policy, the main
// menu, the money panels and the audio manager. Each is one slot here. A slot
// that nothing has filled yet does nothing except say so in the log (once per
// slot and run), so a missing subsystem is visible, never silently "working".
// When a subsystem lands it fills its slots (or its callers call it directly
// and the slot goes away).
class HandOver {
public:
    // The statistics event 103 as start-up builds it (operation code, statistics object, entrance, tab).
    struct Event103 {
        std::string opCode, statisticsObject, entrance, tab;
    };

    struct Slots {
        // Statistics client.
        std::function<void(std::function<void()>)> addInitFinishedListener;
        std::function<bool()> isInitFinished;
        std::function<bool(bool)> isOrganicUser;
        std::function<void(const Event103&)> protocol103;
        // Ad policy: attaches its component to the given object.
        std::function<void(engine::SceneObject*)> attachAdPolicy;
        // Screens: each does nothing when its screen does not exist.
        std::function<void()> mainMenuUpdateBtns;
        std::function<void()> moneyPanelUpdateUserType;
        std::function<void()> moneyPanelUpdateGoldInfo;
        std::function<void()> netErrorPanelShow;
        std::function<void()> closeButtonClick;
    };

    static Slots& Get();
    // Empties every slot and forgets which were reported (tests).
    static void Reset();

    static void AddInitFinishedListener(std::function<void()> listener);
    static bool IsInitFinished();
    // Without attribution data from the client the given answer stands.
    static bool IsOrganicUser(bool answerWithoutData);
    static void Protocol103(const Event103& event);
    static void AttachAdPolicy(engine::SceneObject* object);
    static void MainMenuUpdateBtns();
    static void MoneyPanelUpdateUserType();
    static void MoneyPanelUpdateGoldInfo();
    static void NetErrorPanelShow();
    static void CloseButtonClick();
};

} // namespace quokka::core
