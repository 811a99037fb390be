/*
 * Keeps background music going by polling its audio source and starting a track whenever it is
 * silent. PlayNext clears loop so that a track ends and the poll moves on. The fever track loops,
 * which holds the poll off until CloseFeverBGM stops it.
 */
#include "ui/BGMCtrl.h"

#include "engine/scene/SceneObject.h"
#include "engine/store/PlayerPrefs.h"

namespace quokka::ui {
using namespace quokka::engine;

AudioSource* BGMCtrl::Source() const {
    return GetComponent<AudioSource>();
}

void BGMCtrl::Start() {
    StartTask(WatchSilence());
}

Task BGMCtrl::WatchSilence() {
    for (;;) {
        if (AudioSource* s = Source(); s && !s->isPlaying()) PlayNext();
        co_await WaitSeconds(0.2);
    }
}

void BGMCtrl::PlayNext() {
    AudioSource* s = Source();
    if (!s || bgmList.empty()) return;
    ++playCount;
    int n = static_cast<int>(bgmList.size());
    int index = PlayerPrefs::GetInt("bgm_play_index", 0);
    // With repeatCount 3, calls 1 to 3 play the same track; the fourth sets the count back to 1
    // and stores the next index.
    if (playCount > repeatCount) {
        playCount = 1;
        index = (index + 1) % n;
        PlayerPrefs::SetInt("bgm_play_index", index);
    }
    // A stored position past a shorter list wraps instead of failing.
    index = ((index % n) + n) % n;
    s->clip = bgmList[static_cast<size_t>(index)];
    s->loop = false;
    s->Play();
}

void BGMCtrl::PlayFeverBGM() {
    AudioSource* s = Source();
    if (!s || !feverBGM) return;
    s->clip = feverBGM;
    s->loop = true;
    s->Play();
}

void BGMCtrl::CloseFeverBGM() {
    AudioSource* s = Source();
    if (!s) return;
    s->loop = false;
    s->Stop();
}

} // namespace quokka::ui
