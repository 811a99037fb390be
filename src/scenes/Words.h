#pragma once
// The words the program's own captions and labels use, kept in the word table
// ("Quokka_Language") so they follow the player's language like the game's own.
#include <map>
#include <string>

namespace quokka::engine {
class Text;
}

namespace quokka::scenes::words {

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
    kLegendCoin = 1401,
    kLegendCash = 1402,
    kLegendBasket = 1403,
    kLegendRatios = 1404,
    kKeyLine = 1405,
    kTypingLine = 1406,
    kMore = 1407,
    kHelpFirst = 1501, // the help screen's lines, 1501 to 1515
    kHelpLast = 1515,
    kHelp = 1516,
};

// The program's words in English, by key; the word table holds each in every language.
const std::map<int, std::string>& English();
// The word in the current language; its English form when no language is loaded
// or the table lacks it.
std::string Get(int key);
// The same with "$number" replaced.
std::string Get(int key, long long number);
// The key of one of the program's English captions, 0 when it has none.
int KeyOfCaption(const std::string& english);
// Binds a scene caption to its word key, so it shows and follows the current language.
void Localise(engine::Text* text);

} // namespace quokka::scenes::words
