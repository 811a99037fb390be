#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Media.h"

namespace quokka::ui {

class BGMCtrl;

// Plays the game's short sounds and slot-machine sounds by name and mutes all
// audio by the sound switch. The static calls do nothing without a player.
class AudioMgr : public engine::Component {
public:
    static inline AudioMgr* instance = nullptr;
    static inline bool otherSoundState = true;
    // Names of the sounds played so far this run, newest last (front ends show them; tests read them).
    static inline std::vector<std::string> playedSounds;

    std::vector<engine::Ref<engine::AudioSource>> audioSources;
    engine::Ref<engine::AudioSource> bgmSources;
    engine::Ref<engine::AudioSource> soundAudioSources;
    engine::Ref<engine::AudioSource> otherSoundAudioSources;
    std::map<std::string, std::shared_ptr<engine::AudioClip>> soundAudioClipDict;

    static void PlaySoundStatic(const std::string& soundFileName);
    static void PlaySoundStatic(const std::shared_ptr<engine::AudioClip>& soundAudioClip);
    static void PlayOtherSoundStatic(const std::string& soundFileName);
    static void PlayBGMSoundStatic(const std::string& soundFileName);
    static void NormalButtonClick() { PlaySoundStatic("click"); }
    static void CloseButtonClick() { PlaySoundStatic("shutdown"); }
    static void SetAudio(bool bOpen);
    static BGMCtrl* GetBGMCtrl();
    static void SetOtherSoundState(bool bState) { otherSoundState = bState; }

    void PlaySound(const std::string& name);
    void PlaySound(const std::shared_ptr<engine::AudioClip>& clip);
    void PlayOtherSound(const std::string& name);
    void PlayBGMSound(const std::string& name);
    void SetAudioState(bool bOpen);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static void Remember(const std::string& name);
    // The cached clip of a sound name, loaded on first use; nullptr when missing.
    std::shared_ptr<engine::AudioClip> Clip(const std::string& name);
};

} // namespace quokka::ui
