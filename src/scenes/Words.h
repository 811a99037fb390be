#pragma once
// The words the program's own captions and labels use, kept in the word table
// ("Quokka_Language") so they follow the player's language like the game's own.
#include <map>
#include <string>

namespace quokka::engine {
class Text;
}

namespace quokka::scenes::words {

// The keys of the program's words in the word table.
enum Key : int {
    // The scenes' captions: a scene's English caption finds its key among these (KeyOfCaption).
    kClose = 1001,
    kOk = 1002,
    kCancel = 1003,
    kCollect = 1004,
    kBack = 1005,
    kDailyTasks = 1006,
    kClaim = 1007,
    kInProgress = 1008,
    kClaimed = 1009,
    kSettings = 1010,
    kSoundOn = 1011,
    kSoundOff = 1012,
    kVibrationOn = 1013,
    kVibrationOff = 1014,
    kContactUs = 1015,
    kPrivacyPolicy = 1016,
    kTermsOfUse = 1017,
    kLanguage = 1018,
    kRatePrompt = 1019,
    kLoadingVideo = 1020,
    kWatchForFreeBalls = 1021,
    kFreeBalls = 1022,
    kFreeSpin = 1023,
    kVideoSpin = 1024,
    kSpin = 1025,
    kEditName = 1026,
    kLuckySpin = 1027,
    kWatchForMoreSpins = 1028,
    kMoreSpins = 1029,
    kNoThanks = 1030,
    kRedeem = 1031,
    kRedeemCoins = 1032,
    kCashOut = 1033,
    kNoNetwork = 1034,
    kFirstCaption = kClose,
    kLastCaption = kNoNetwork,
    // Labels of counters and captions of buttons that show none.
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
    // Panel titles and the front ends' own words.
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
    kOpenYourself = 1213,
    kWriteTo = 1214,
    kNoContact = 1215,
    // What a picture carries.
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
    kPicNothing = 1312,
    // The terminal's board legend and key lines.
    kLegendCoin = 1401,
    kLegendCash = 1402,
    kLegendBasket = 1403,
    kLegendRatios = 1404,
    kKeyLine = 1405,
    kTypingLine = 1406,
    kMore = 1407,
    // The help screen's lines, shown in order.
    kHelpKeys = 1501,
    kHelpTapKey = 1502,
    kHelpDropKey = 1503,
    kHelpCloseKey = 1504,
    kHelpScrollKeys = 1505,
    kHelpClick = 1506,
    kHelpHelpKey = 1507,
    kHelpQuitKey = 1508,
    kHelpBoard = 1509,
    kHelpBoardMarks = 1510,
    kHelpBoardRatios = 1511,
    kHelpSlotIcons = 1512,
    kHelpSlotPrizes = 1513,
    kHelpSlotWindfall = 1514,
    kHelpColours = 1515,
    kHelpFirst = kHelpKeys,
    kHelpLast = kHelpColours,
    kHelp = 1516, // the help screen's title
    // The sounds, as the terminal's sound line names them.
    kSoundClick = 1601,
    kSoundClose = 1602,
    kSoundAppear = 1603,
    kSoundReward = 1604,
    kSoundHole = 1605,
    kSoundWindfallHole = 1606,
    kSoundBasket = 1607,
    kSoundReels = 1608,
    kSoundLuckySpin = 1609,
    kSoundCoins = 1610,
    kSoundPop = 1611,
    // The browser page's own words.
    kPageConnecting = 1701,
    kPageLoading = 1702,
    kPageLost = 1703,
    kPageSoundHint = 1704,
    kPageNotNow = 1705,
    kPageBusy = 1706,
    kPageFailed = 1707,
    kPageNoBalls = 1708,
    kPageOpenedTab = 1709,
    kPageOpenLink = 1710,
    kPageTurnPhone = 1711,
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
