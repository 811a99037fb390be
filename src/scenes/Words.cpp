/*
 * Looks up the program's words by key and ties the scenes' captions to those keys. Get asks the
 * language controller first and falls back to the built-in English table. The scene builders pass
 * plain English text, so Localise works the other way round: it finds the key through KeyOfCaption
 * and attaches a LanguageText carrying it. The English strings thus serve both as fallback and as
 * search terms, and a caption in a scene must match its table entry character for character to be
 * bound.
 */
#include "scenes/Words.h"

#include <map>

#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"
#include "ui/LanguageCtrl.h"
#include "ui/LanguageText.h"

namespace quokka::scenes::words {

// The table is built on the first call and kept for the rest of the run, so the returned reference
// stays valid. The map holds it in ascending key order, which KeyOfCaption's search depends on
// when two words are equal.
const std::map<int, std::string>& English() {
    static const std::map<int, std::string> table = {
        {kClose, "Close"},
        {kOk, "OK"},
        {kCancel, "Cancel"},
        {kCollect, "Collect"},
        {kBack, "Back"},
        {kDailyTasks, "Daily tasks"},
        {kClaim, "Claim"},
        {kInProgress, "In progress"},
        {kClaimed, "Claimed"},
        {kSettings, "Settings"},
        {kSoundOn, "Sound: on"},
        {kSoundOff, "Sound: off"},
        {kVibrationOn, "Vibration: on"},
        {kVibrationOff, "Vibration: off"},
        {kContactUs, "Contact us"},
        {kPrivacyPolicy, "Privacy policy"},
        {kTermsOfUse, "Terms of use"},
        {kLanguage, "Language"},
        {kRatePrompt, "Do you enjoy Quokka Spinner? Rate us!"},
        {kLoadingVideo, "Loading video..."},
        {kWatchForFreeBalls, "Watch a video for free balls"},
        {kFreeBalls, "Free balls"},
        {kFreeSpin, "Free spin"},
        {kVideoSpin, "Spin with a video"},
        {kSpin, "Spin"},
        {kEditName, "Edit name"},
        {kLuckySpin, "Lucky spin"},
        {kWatchForMoreSpins, "Watch a video for more spins"},
        {kMoreSpins, "More spins"},
        {kNoThanks, "No, thanks"},
        {kRedeem, "Redeem"},
        {kRedeemCoins, "Redeem coins"},
        {kCashOut, "Cash out"},
        {kNoNetwork, "No network connection or no video right now. Please try again later."},
        {kBalls, "Balls"},
        {kSlotSpins, "Slot spins"},
        {kFeverMeter, "Fever meter"},
        {kFever, "Fever"},
        {kDrop, "Drop"},
        {kTasks, "Tasks"},
        {kCoins, "Coins"},
        {kCash, "Cash"},
        {kName, "Name"},
        {kPlayer, "Player"},
        {kMainScreen, "Main screen"},
        {kWallet, "Wallet"},
        {kSlotMachine, "Slot machine"},
        {kSlotReward, "Slot reward"},
        {kReward, "Reward"},
        {kRateUs, "Rate us"},
        {kNetwork, "Network"},
        {kMessage, "Message"},
        {kPrize, "Prize"},
        {kVideo, "Video"},
        {kVideoPlaying, "Video playing: $number s left"},
        {kOpened, "Opened in the browser: "},
        {kOpenYourself, "Open this address in a browser: "},
        {kWriteTo, "Write to us at "},
        {kNoContact, "No contact address is set in this build"},
        {kPicCoins, "coins"},
        {kPicCash, "cash"},
        {kPicCashBalls, "cash balls"},
        {kPicGift, "gift"},
        {kPicBalls, "$number balls"},
        {kPicStar, "lit star"},
        {kPicSelected, "selected"},
        {kPicPrize, "prize $number"},
        {kPicSlotIcon, "slot icon $number"},
        {kPicFever, "fever"},
        {kPicWindfall, "windfall"},
        {kPicNothing, "no prize"},
        {kLegendCoin, "coin"},
        {kLegendCash, "cash"},
        {kLegendBasket, "basket"},
        {kLegendRatios, "numbers: hole ratios"},
        {kKeyLine, "? help  x/Esc close  space drop  q quit"},
        {kTypingLine, "type the name, Enter: done, Esc: cancel"},
        {kMore, "more"},
        {kHelpKeys, "Keys"},
        {kHelpTapKey, "  [1]..[9], [a]..  tap the button shown beside the key"},
        {kHelpDropKey, "  space            drop a ball (the main screen's Drop)"},
        {kHelpCloseKey, "  Esc or x         close the open panel (its close button)"},
        {kHelpScrollKeys, "  PgUp/PgDn, ↑ ↓   scroll a panel that does not fit"},
        {kHelpClick, "  mouse click      tap the button under the pointer"},
        {kHelpHelpKey, "  ?                this help; ↑ ↓ PgUp PgDn scroll it, other keys return"},
        {kHelpQuitKey, "  q                quit (progress is kept)"},
        {kHelpBoard, "The board, seen from above"},
        {kHelpBoardMarks, "  o  coin ball      $  cash ball      U  basket"},
        {kHelpBoardRatios, "  numbers: the ratio each hole pays; the dotted ring is the rim"},
        {kHelpSlotIcons, "Slot icons"},
        {kHelpSlotPrizes, "  $$$ $$ $  cash 30 / 20 / 10      ¢¢¢ ¢¢ ¢  coins 50 / 30 / 20"},
        {kHelpSlotWindfall, "  Q  windfall gauge               7 ♣ ♦  no prize"},
        {kHelpColours, "Colours: yellow coins, green cash, magenta fever, dim: not usable now"},
        {kHelp, "Help"},
        {kSoundClick, "click"},
        {kSoundClose, "close"},
        {kSoundAppear, "pop-up"},
        {kSoundReward, "reward"},
        {kSoundHole, "ball in a hole"},
        {kSoundWindfallHole, "windfall point"},
        {kSoundBasket, "ball in the basket"},
        {kSoundReels, "reels"},
        {kSoundLuckySpin, "lucky spin"},
        {kSoundCoins, "coins fly in"},
        {kSoundPop, "balls pop out"},
        {kPageConnecting, "Connecting…"},
        {kPageLoading, "Loading…"},
        {kPageLost, "Connection lost. Reconnecting…"},
        {kPageSoundHint, "Tap to turn on sound"},
        {kPageNotNow, "That is not available right now"},
        {kPageBusy, "The game is busy. Try again."},
        {kPageFailed, "That did not work"},
        {kPageNoBalls, "No balls left"},
        {kPageOpenedTab, "Opened in a new tab:"},
        {kPageOpenLink, "Open the link:"},
        {kPageTurnPhone, "Turn your phone upright to play"},
    };
    return table;
}

// Returns an empty string when neither the controller nor the table has a word for the key.
std::string Get(int key) {
    // The controller may not exist yet, so the pointer is tested before HasWord is called on it.
    if (auto* ctrl = ui::LanguageCtrl::sInstance; ctrl && ctrl->HasWord(key)) {
        std::string word = ctrl->GetWord(key);
        // A loaded word that is empty counts as missing, so the English one is shown instead of a
        // blank.
        if (!word.empty()) return word;
    }
    auto it = English().find(key);
    return it == English().end() ? std::string() : it->second;
}

std::string Get(int key, long long number) {
    std::string word = Get(key);
    // Replaces the first marker only; 7 is the length of "$number". With 12, "$number balls"
    // becomes "12 balls". A word without the marker comes back unchanged, so a translation that
    // drops it loses the number without failing.
    if (auto at = word.find("$number"); at != std::string::npos) word.replace(at, 7, std::to_string(number));
    return word;
}

// Returns the first exact match from the lowest key up, or 0 for none, so 0 cannot serve as a
// caption's key. Only keys from kFirstCaption to kLastCaption count: a text that equals a word
// outside that range is not bound.
int KeyOfCaption(const std::string& english) {
    if (english.empty()) return 0;
    for (auto& [key, word] : English())
        if (key >= kFirstCaption && key <= kLastCaption && word == english) return key;
    return 0;
}

// Reads what the text holds now, so the caption must be set first. "Close" finds kClose, while
// "+0.1" and an empty text find nothing and stay as they are. Meant to be called once for a text,
// since it does not look for a LanguageText already there.
void Localise(engine::Text* text) {
    int key = KeyOfCaption(text->text);
    // Without a loaded word (a scene built in a test), the English caption stays.
    auto* ctrl = ui::LanguageCtrl::sInstance;
    // The order of the tests matters: the controller is checked for null before it is asked for
    // the word.
    if (key == 0 || !ctrl || !ctrl->HasWord(key)) return;
    // From here on the key, not the English string, says which word this text shows.
    text->gameObject()->AddComponent<ui::LanguageText>()->key = key;
}

} // namespace quokka::scenes::words
