#pragma once
#include <functional>
#include <string>

namespace quokka::engine {
class SceneObject;
}

namespace quokka::core {

// The calls that start-up, the wallet and the language panel make into
// subsystems of later issues: the ad policy, the main menu, the money panels
// and the audio manager. Each is one slot here. A slot
// that nothing has filled yet does nothing except say so in the log (once per
// slot and run), so a missing subsystem is visible, never silently "working".
// When a subsystem lands it fills its slots (or its callers call it directly
// and the slot goes away).
class HandOver {
public:
    struct Slots {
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

    static void AttachAdPolicy(engine::SceneObject* object);
    static void MainMenuUpdateBtns();
    static void MoneyPanelUpdateUserType();
    static void MoneyPanelUpdateGoldInfo();
    static void NetErrorPanelShow();
    static void CloseButtonClick();
};

} // namespace quokka::core
