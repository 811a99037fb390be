#pragma once
#include "engine/scene/Component.h"

namespace quokka::uiframework {

// The user-interface framework's main component, kept for the whole run: tells the
// framework's listeners when the application loses and regains focus ("app_pause",
// then "app_resume" with the pause length in seconds), and at quitting clears the event
// dispatcher, whose clear hook lets record files save and the network clock store its
// latest time, before the task scheduler is told the application is quitting.
class FrameworkMain : public engine::Component {
public:
    static constexpr const char* kAppPause = "app_pause";
    static constexpr const char* kAppResume = "app_resume";

    // The one main component; a second one destroys itself.
    static FrameworkMain* Instance() { return sInstance; }
    bool IsPaused() const { return mPaused; }

protected:
    void Awake() override;
    void OnApplicationFocus(bool focus) override;
    void OnDestroy() override;

private:
    static inline FrameworkMain* sInstance = nullptr;
    bool mPaused = false;
    double mPauseStart = 0;
};

} // namespace quokka::uiframework
