#pragma once
#include <memory>
#include <vector>

#include "engine/scene/Media.h"

namespace quokka::ui {

// Background music: each track of the list plays repeatCount times, then the next;
// a looping fever track takes over while fever mode runs.
class BGMCtrl : public engine::Component {
public:
    std::vector<std::shared_ptr<engine::AudioClip>> bgmList;
    std::shared_ptr<engine::AudioClip> feverBGM;
    int repeatCount = 3;
    int playCount = 0;

    void PlayNext();
    void PlayFeverBGM();
    void CloseFeverBGM();

protected:
    void Start() override;

private:
    engine::Task WatchSilence();
    engine::AudioSource* Source() const;
};

} // namespace quokka::ui
