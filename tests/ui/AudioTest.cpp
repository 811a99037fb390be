/*
 * Plays clips through a small scene and steps the engine's time by hand, checking what the sources
 * do rather than what can be heard. Build wires the player, the music controller and their sources
 * together; a test then runs frames and reads play counts, clips and mute flags. Both the stored
 * key Sound_State and the player's own switch matter, so the order in which a test sets them and
 * builds the scene decides which path it takes.
 */
#include <algorithm>

#include "../engine/TestSupport.h"
#include "engine/base/Resources.h"
#include "engine/scene/SceneObject.h"
#include "ui/AudioMgr.h"
#include "ui/BGMCtrl.h"

using namespace quokka::engine;
using quokka::ui::AudioMgr;
using quokka::ui::BGMCtrl;

namespace {
// A silent clip: at 1000 samples a second, 0.5 s becomes 500 zero samples, so a test chooses when
// a track ends without loading a file.
std::shared_ptr<AudioClip> Tone(const std::string& name, float seconds) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->frequency = 1000;
    c->samples.assign(static_cast<size_t>(seconds * 1000), 0);
    return c;
}

class Audio : public quokka::test::EngineTest {
protected:
    // The scene's audio set-up: a player with a short-sound source and a music object.
    void Build(int tracks, float trackSeconds = 1.0f) {
        auto* root = SceneObject::Create("Audio");
        // The root stays inactive until the last field is set, so code that runs on activation
        // finds its sources and track list in place.
        root->SetActive(false);
        auto* musicObj = SceneObject::Create("BGM", root);
        music = musicObj->AddComponent<AudioSource>();
        bgm = musicObj->AddComponent<BGMCtrl>();
        for (int i = 0; i < tracks; ++i)
            bgm->bgmList.push_back(Tone("bgm_" + std::to_string(i), trackSeconds));
        bgm->feverBGM = Tone("fever", 0.5f);
        mgr = root->AddComponent<AudioMgr>();
        shortSource = root->AddComponent<AudioSource>();
        mgr->bgmSources = music;
        mgr->soundAudioSources = shortSource;
        // The short-sound source is the one entry listed by hand; the launch test finds two,
        // because another joins once the scene runs.
        mgr->audioSources.push_back(shortSource);
        root->SetActive(true);
    }
    // Index of the track each new play of the music source starts.
    std::vector<int> Plays(int count) {
        // Starts from the play count at the moment of the call, so a play that began earlier is
        // left out. Call it while the rotation runs: the index is parsed from the digits after
        // "bgm_", and the name "fever" has none.
        std::vector<int> seq;
        int seen = music->PlayCount();
        // The guard stops after 100000 frames, 5000 s of game time, so music that never restarts
        // gives a short list and a failed comparison instead of a hang.
        for (int guard = 0; static_cast<int>(seq.size()) < count && guard < 100000; ++guard) {
            Engine::Frame(0.05f);
            if (music->PlayCount() != seen) {
                seen = music->PlayCount();
                seq.push_back(std::stoi(music->clip->name.substr(4)));
            }
        }
        return seq;
    }
    AudioSource* music = nullptr;
    AudioSource* shortSource = nullptr;
    BGMCtrl* bgm = nullptr;
    AudioMgr* mgr = nullptr;
};
} // namespace

TEST_F(Audio, TracksRotateByRepeatCountAndPositionPersists) {
    Build(3);
    // Three plays a track make nine for the list, so the tenth shows the wrap back to track 0. The
    // default of -1 below proves that the index was stored.
    EXPECT_EQ(Plays(10), (std::vector<int>{0, 0, 0, 1, 1, 1, 2, 2, 2, 0}));
    EXPECT_EQ(PlayerPrefs::GetInt("bgm_play_index", -1), 0);
}

TEST_F(Audio, OneTrackRepeatsForever) {
    Build(1);
    EXPECT_EQ(Plays(7), (std::vector<int>(7, 0)));
    EXPECT_EQ(PlayerPrefs::GetInt("bgm_play_index", 0), 0);
}

TEST_F(Audio, FeverMusicLoopsMutesWithSoundOffAndHandsBack) {
    Build(2, 5.0f);
    Engine::Advance(0.5, 0.05f);
    bgm->PlayFeverBGM();
    EXPECT_EQ(music->clip, bgm->feverBGM);
    PlayerPrefs::SetInt("Sound_State", 0);
    AudioMgr::SetAudio(false);
    Engine::Advance(2.0, 0.05f); // four times the fever clip's length
    EXPECT_TRUE(music->isPlaying()) << "it keeps looping silently";
    EXPECT_TRUE(music->mute);
    EXPECT_TRUE(shortSource->mute);
    bgm->CloseFeverBGM();
    EXPECT_FALSE(music->isPlaying());
    Engine::Advance(0.3, 0.05f);
    EXPECT_TRUE(music->isPlaying()) << "the rotation resumes within 0.2 s";
    EXPECT_NE(music->clip, bgm->feverBGM);
}

TEST_F(Audio, ShortSoundsOverlapOtherSoundsReplace) {
    Build(1);
    AudioMgr::PlaySoundStatic("click");
    AudioMgr::PlaySoundStatic("shutdown");
    EXPECT_EQ(shortSource->ActiveOneShots(), 2);
    AudioMgr::PlayOtherSoundStatic("slotMachine");
    auto first = mgr->otherSoundAudioSources->clip;
    AudioMgr::PlayOtherSoundStatic("reward_3");
    EXPECT_NE(mgr->otherSoundAudioSources->clip, first);
    EXPECT_TRUE(mgr->otherSoundAudioSources->isPlaying());
    EXPECT_EQ(mgr->soundAudioClipDict.count("click"), 1u);

    AudioMgr::PlaySoundStatic("no_such_sound");
    EXPECT_EQ(mgr->soundAudioClipDict.count("no_such_sound"), 0u) << "a failed load is tried again later";

    PlayerPrefs::SetInt("Sound_State", 0);
    // A second of frames lets the earlier one-shots run out, so the zero below shows that the new
    // click was refused.
    Engine::Advance(1.0, 0.05f);
    AudioMgr::PlaySoundStatic("click");
    EXPECT_EQ(shortSource->ActiveOneShots(), 0) << "sound off plays no short sounds";
}

TEST_F(Audio, EveryPlayedSoundShipsAsARealClip) {
    for (const char* name :
         {"click", "shutdown", "appear", "rewardGet", "slotHole", "dogHole", "numberHole", "moveGet",
          "numberGun", "fruitslot", "luck", "slotMachine", "bgm_0", "bgm_fever"}) {
        auto clip = Resources::LoadAudio(std::string("SFX/") + name);
        ASSERT_TRUE(clip) << name;
        EXPECT_GT(clip->Length(), 0.03f) << name;
    }
}

TEST_F(Audio, ALaunchWithSoundOffMutesEverySource) {
    // Stored before Build, and SetAudio is not called, so the muting has to come from the start-up
    // path.
    PlayerPrefs::SetInt("Sound_State", 0);
    Build(1);
    Engine::Advance(0.5, 0.05f);
    ASSERT_EQ(mgr->audioSources.size(), 2u);
    for (auto& s : mgr->audioSources)
        EXPECT_TRUE(s->mute);
    EXPECT_TRUE(mgr->otherSoundAudioSources->mute);
    EXPECT_TRUE(music->mute);
    EXPECT_TRUE(music->isPlaying()) << "the music runs muted";
    AudioMgr::PlaySoundStatic("click");
    EXPECT_EQ(shortSource->ActiveOneShots(), 0);
}

TEST_F(Audio, AMissingSoundIsLoggedAtEveryAttemptEvenWithSoundOff) {
    Build(1);
    PlayerPrefs::SetInt("Sound_State", 0);
    std::vector<std::string> errors;
    Debug::SetSink([&](Debug::Level level, std::string_view text) {
        if (level == Debug::Level::Error) errors.emplace_back(text);
    });
    AudioMgr::PlaySoundStatic("no_such_sound");
    AudioMgr::PlaySoundStatic("no_such_sound");
    AudioMgr::PlayBGMSoundStatic("no_such_track");
    // The sink writes into a local vector, so it is taken away before the test returns.
    Debug::SetSink({});
    auto count = [&](const std::string& line) {
        return std::count_if(errors.begin(), errors.end(),
                             [&](const std::string& e) { return e.find(line) != std::string::npos; });
    };
    EXPECT_EQ(count("Resouces目录下不存在音频文件:SFX/no_such_sound"), 2);
    EXPECT_EQ(count("Resouces目录下不存在音频文件:SFX/no_such_track"), 1);
}
