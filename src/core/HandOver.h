#pragma once
#include <functional>
#include <string>

namespace quokka::core {

// The calls that start-up makes into the statistics client, one slot each. A
// slot that nothing has filled yet does nothing except say so in the log (once
// per slot and run), so a missing client is visible, never silently "working".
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
    };

    static Slots& Get();
    // Empties every slot and forgets which were reported (tests).
    static void Reset();

    static void AddInitFinishedListener(std::function<void()> listener);
    static bool IsInitFinished();
    // Without attribution data from the client the given answer stands.
    static bool IsOrganicUser(bool answerWithoutData);
    static void Protocol103(const Event103& event);
    // A late money-user answer redraws the menu's buttons and the money panel,
    // where the scene has them.
    static void MainMenuUpdateBtns();
    static void MoneyPanelUpdateUserType();
};

} // namespace quokka::core
