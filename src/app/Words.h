#pragma once
// The words the program's own captions and labels use, kept in the word table
// ("Quokka_Language") so they follow the player's language like the game's own.
#include <string>

namespace quokka::engine {
class Text;
}

namespace quokka::app::words {

enum Key : int {
    kClose = 1001,
    kBalls = 1101,
    kSlotSpins = 1102,
    kFeverMeter = 1103,
    kFever = 1104,
    kDrop = 1105,
    kTasks = 1106,
    kCoins = 1107,
    kCash = 1108,
    kName = 1109,
    kPlayer = 1110,
    kMainScreen = 1201,
    kWallet = 1202,
    kSlotMachine = 1203,
    kSlotReward = 1204,
    kReward = 1205,
    kRateUs = 1206,
    kNetwork = 1207,
    kMessage = 1208,
    kPrize = 1209,
    kVideo = 1210,
    kVideoPlaying = 1211,
    kOpened = 1212,
    kPicCoins = 1301,
    kPicCash = 1302,
    kPicCashBalls = 1303,
    kPicGift = 1304,
    kPicBalls = 1305,
    kPicStar = 1306,
    kPicSelected = 1307,
    kPicPrize = 1308,
    kPicSlotIcon = 1309,
    kPicFever = 1310,
    kPicWindfall = 1311,
};

// The word in the current language; its English form when no language is loaded
// or the table lacks it.
std::string Get(int key);
// The same with "$number" replaced.
std::string Get(int key, long long number);
// The key of one of the program's English captions, 0 when it has none.
int KeyOfCaption(const std::string& english);
// Binds a scene caption to its word key, so it shows and follows the current language.
void Localise(engine::Text* text);

} // namespace quokka::app::words
