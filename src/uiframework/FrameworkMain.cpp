#include "uiframework/FrameworkMain.h"

#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"
#include "foundation/AsyncTaskScheduler.h"
#include "foundation/EventDispatcher.h"
#include "foundation/Log.h"

namespace quokka::uiframework {

using foundation::EventDispatcher;

void FrameworkMain::Awake() {
    if (sInstance && sInstance != this) {
        engine::Destroy(gameObject());
        return;
    }
    sInstance = this;
    engine::DontDestroyOnLoad(gameObject());
    // A launch after an earlier one ended in this process (a relaunched session) has a
    // scheduler again.
    if (foundation::AsyncTaskScheduler::IsApplicationQuitting())
        foundation::AsyncTaskScheduler::ResetStatics();
}

void FrameworkMain::OnApplicationFocus(bool focus) {
    if (sInstance != this) return;
    if (!focus) {
        if (mPaused) return;
        mPaused = true;
        // The frame clock keeps running in the background, so it measures the pause.
        mPauseStart = engine::Time::UnscaledSinceStart();
        EventDispatcher<>::Trigger(kAppPause);
        return;
    }
    if (!mPaused) return;
    mPaused = false;
    EventDispatcher<float>::Trigger(kAppResume,
                                    static_cast<float>(engine::Time::UnscaledSinceStart() - mPauseStart));
}

void FrameworkMain::OnDestroy() {
    if (sInstance != this) return;
    sInstance = nullptr;
    // The end of the run: the clear hook's listeners write what they hold (record files,
    // the network clock's latest time in the store, committed when the store closes).
    try {
        EventDispatcher<>::Clear();
    } catch (const std::exception& e) {
        foundation::Log::E("FrameworkMain: a clear listener failed:", e.what());
    }
    foundation::AsyncTaskScheduler::NotifyApplicationIsQuitting();
}

} // namespace quokka::uiframework
