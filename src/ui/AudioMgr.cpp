/*
 * Plays sounds by name through three sources: short sounds, the other sounds and music. The static
 * calls forward to the current instance, and Clip keeps each clip it has loaded. Sound is switched
 * off in two ways that must agree: the stored Sound_State, read at each play by PlaySound and
 * PlayBGMSound, and the mute flags on the sources, set by SetAudioState. Awake sets the flags from
 * the stored value.
 */
#include "ui/AudioMgr.h"

#include "engine/base/Resources.h"
#include "engine/scene/SceneObject.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/Log.h"
#include "ui/BGMCtrl.h"

namespace quokka::ui {
using namespace quokka::engine;
using foundation::Log;

namespace {
bool SoundOn() {
    return PlayerPrefs::GetInt("Sound_State", 1) != 0;
}
} // namespace

void AudioMgr::Awake() {
    soundAudioClipDict.clear();
    // SetAudio below mutes through instance and audioSources, so both must be filled in before it
    // runs.
    instance = this;
    otherSoundAudioSources = AddComponent<AudioSource>();
    audioSources.push_back(otherSoundAudioSources);
    SetAudio(PlayerPrefs::GetInt("Sound_State", 1) == 1);
}

void AudioMgr::OnDestroy() {
    // A newer instance may have taken over in its own Awake; that one must stay.
    if (instance == this) instance = nullptr;
}

std::shared_ptr<AudioClip> AudioMgr::Clip(const std::string& name) {
    auto it = soundAudioClipDict.find(name);
    if (it != soundAudioClipDict.end()) return it->second;
    auto clip = Resources::LoadAudio("SFX/" + name);
    if (!clip) {
        // A failed load is not remembered, so it is tried again next time.
        Log::E("Resouces目录下不存在音频文件:SFX/" + name);
        return nullptr;
    }
    soundAudioClipDict[name] = clip;
    return clip;
}

void AudioMgr::PlaySound(const std::string& name) {
    // The clip is looked up even with sound off, so a missing sound is logged on every attempt.
    auto clip = Clip(name);
    if (!clip || !SoundOn() || !soundAudioSources) return;
    PlaySound(clip);
    Remember(name);
}

void AudioMgr::PlaySound(const std::shared_ptr<AudioClip>& clip) {
    if (!SoundOn() || !soundAudioSources || !clip) return;
    soundAudioSources->PlayOneShot(clip);
}

void AudioMgr::PlayOtherSound(const std::string& name) {
    // Unlike PlaySound, this does not read Sound_State and relies on mute; with its own switch off
    // the clip is not even looked up.
    if (!otherSoundState || !otherSoundAudioSources) return;
    auto clip = Clip(name);
    if (!clip) return;
    otherSoundAudioSources->clip = clip;
    otherSoundAudioSources->Play();
    // Muted by the sound switch, it plays unheard: the faces must not show it as heard.
    if (!otherSoundAudioSources->mute) Remember(name);
}

void AudioMgr::Remember(const std::string& name) {
    // At 256 names the oldest 128 go and the new one makes 129, so positions in the list do not
    // stay valid.
    if (playedSounds.size() >= 256) playedSounds.erase(playedSounds.begin(), playedSounds.begin() + 128);
    playedSounds.push_back(name);
}

void AudioMgr::PlayBGMSound(const std::string& name) {
    auto clip = Clip(name);
    if (!clip || !SoundOn() || !bgmSources) return;
    bgmSources->clip = clip;
    bgmSources->Play();
}

void AudioMgr::SetAudioState(bool bOpen) {
    for (auto& s : audioSources)
        if (s) s->mute = !bOpen;
    // Muted separately, since nothing here adds bgmSources to audioSources.
    if (bgmSources) bgmSources->mute = !bOpen;
}

void AudioMgr::PlaySoundStatic(const std::string& soundFileName) {
    if (!instance) {
        Log::printc("no sound");
        return;
    }
    instance->PlaySound(soundFileName);
}

void AudioMgr::PlaySoundStatic(const std::shared_ptr<AudioClip>& clip) {
    if (instance) instance->PlaySound(clip);
}

void AudioMgr::PlayOtherSoundStatic(const std::string& soundFileName) {
    if (instance) instance->PlayOtherSound(soundFileName);
}

void AudioMgr::PlayBGMSoundStatic(const std::string& soundFileName) {
    if (instance) instance->PlayBGMSound(soundFileName);
}

void AudioMgr::SetAudio(bool bOpen) {
    // Sound_State is not written here, so PlaySound keeps following the stored value.
    if (instance) instance->SetAudioState(bOpen);
}

BGMCtrl* AudioMgr::GetBGMCtrl() {
    if (!instance || !instance->bgmSources) return nullptr;
    return instance->bgmSources->GetComponent<BGMCtrl>();
}

} // namespace quokka::ui
