// Stored preference values of every type (int, float, string, whatever the key's
// reader expects) under the keys of the counters, read by the game's own readers
// and then added to as play adds to them.
#include <cstring>
#include <string>
#include <vector>

#include "core/LogicCtrl.h"
#include "engine/base/DateTime.h"
#include "engine/store/PlayerPrefs.h"
#include "fuzz/FuzzSupport.h"
#include "gamesdk/GameSdkManager.h"
#include "gamesdk/Key.h"
#include "ui/LanguageCtrl.h"

using namespace quokka;
using engine::PlayerPrefs;

namespace {
const std::vector<std::string>& Keys() {
    static const std::vector<std::string> keys{
        "cur_step_count",
        "lhj_can_play_count",
        "my_cash_ball",
        "throw_ball_count",
        "windfall_amount",
        "player_language",
        gamesdk::Key::PrefUserOpenCount,
        "game_level",
        "user_level",
        "user_cur_exp",
        "watch_ad_add_step",
        "lhj_pop_cash_amount",
        "lhj_pop_coin_amount",
        "dLastExitTime",
    };
    return keys;
}

// Input: records of [key index][type][value], the value 4 bytes for numbers or a
// length byte and the bytes for a string.
void Store(const uint8_t* data, size_t size) {
    size_t i = 0;
    while (i + 2 <= size) {
        const std::string& key = Keys()[data[i] % Keys().size()];
        uint8_t type = data[i + 1] % 3;
        i += 2;
        if (type == 2) {
            size_t n = i < size ? data[i++] : 0;
            n = std::min(n, size - i);
            PlayerPrefs::SetString(key, std::string(reinterpret_cast<const char*>(data + i), n));
            i += n;
            continue;
        }
        uint32_t bits = 0;
        std::memcpy(&bits, data + i, std::min<size_t>(4, size - i));
        i += 4;
        if (type == 0) {
            PlayerPrefs::SetInt(key, static_cast<int>(bits));
        } else {
            float f;
            std::memcpy(&f, &bits, sizeof f);
            PlayerPrefs::SetFloat(key, f);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& home = fuzz::Home();
    static bool opened = PlayerPrefs::Open((home / "prefs.sqlite").string());
    (void)opened;
    PlayerPrefs::DeleteAll();
    Store(data, size);

    core::LogicCtrl::Init();
    auto& logic = *core::LogicCtrl::sInstance;
    logic.AddStepCount(1);
    logic.UseStepCount();
    logic.AddThrowBallCount();
    logic.AddMyCashBall(1);
    logic.UseMyCashBall();
    logic.AddLHJPlayChance(1);
    logic.UseLHJPlayChance();
    logic.AddDogAmount(1);
    core::LogicCtrl::Reset();

    ui::LanguageCtrl::Init();
    ui::LanguageCtrl::GetWordByKey(1);
    ui::LanguageCtrl::Reset();

    static gamesdk::GameSdkManager sdk; // never started: only its counter is used
    sdk.AddUserOpenCount(1);
    engine::DateTime::ParseTicks(PlayerPrefs::GetString("dLastExitTime", ""));
    return 0;
}
