#include "scenes/Words.h"

#include <map>

#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"
#include "ui/LanguageCtrl.h"
#include "ui/LanguageText.h"

namespace quokka::scenes::words {

const std::map<int, std::string>& English() {
    static const std::map<int, std::string> table = {
        {1001, "Close"},
        {1002, "OK"},
        {1003, "Cancel"},
        {1004, "Collect"},
        {1005, "Back"},
        {1006, "Daily tasks"},
        {1007, "Claim"},
        {1008, "In progress"},
        {1009, "Claimed"},
        {1010, "Settings"},
        {1011, "Sound: on"},
        {1012, "Sound: off"},
        {1013, "Vibration: on"},
        {1014, "Vibration: off"},
        {1015, "Contact us"},
        {1016, "Privacy policy"},
        {1017, "Terms of use"},
        {1018, "Language"},
        {1019, "Do you enjoy Quokka Spinner? Rate us!"},
        {1020, "Loading video..."},
        {1021, "Watch a video for free balls"},
        {1022, "Free balls"},
        {1023, "Free spin"},
        {1024, "Spin with a video"},
        {1025, "Spin"},
        {1026, "Edit name"},
        {1027, "Lucky spin"},
        {1028, "Watch a video for more spins"},
        {1029, "More spins"},
        {1030, "No, thanks"},
        {1031, "Redeem"},
        {1032, "Redeem coins"},
        {1033, "Cash out"},
        {1034, "No network connection or no video right now. Please try again later."},
        {1101, "Balls"},
        {1102, "Slot spins"},
        {1103, "Fever meter"},
        {1104, "Fever"},
        {1105, "Drop"},
        {1106, "Tasks"},
        {1107, "Coins"},
        {1108, "Cash"},
        {1109, "Name"},
        {1110, "Player"},
        {1201, "Main screen"},
        {1202, "Wallet"},
        {1203, "Slot machine"},
        {1204, "Slot reward"},
        {1205, "Reward"},
        {1206, "Rate us"},
        {1207, "Network"},
        {1208, "Message"},
        {1209, "Prize"},
        {1210, "Video"},
        {1211, "Video playing: $number s left"},
        {1212, "Opened in the browser: "},
        {1301, "coins"},
        {1302, "cash"},
        {1303, "cash balls"},
        {1304, "gift"},
        {1305, "$number balls"},
        {1306, "lit star"},
        {1307, "selected"},
        {1308, "prize $number"},
        {1309, "slot icon $number"},
        {1310, "fever"},
        {1311, "windfall"},
        {1401, "coin"},
        {1402, "cash"},
        {1403, "basket"},
        {1404, "numbers: hole ratios"},
        {1405, "? help  Esc close  space drop  click a button  q quit"},
        {1406, "type the name, Enter: done, Esc: cancel"},
        {1407, "more"},
        {1501, "Keys"},
        {1502, "  [1]..[9], [a]..  tap the button shown beside the key"},
        {1503, "  space            drop a ball (the main screen's Drop)"},
        {1504, "  Esc              close the open panel (its close button)"},
        {1505, "  PgUp/PgDn, ↑ ↓   scroll a panel that does not fit"},
        {1506, "  mouse click      tap the button under the pointer"},
        {1507, "  ?                this help; any key returns"},
        {1508, "  q                quit (progress is kept)"},
        {1509, "The board, seen from above"},
        {1510, "  o  coin ball      $  cash ball      U  basket"},
        {1511, "  numbers: the ratio each hole pays; the dotted ring is the rim"},
        {1512, "Slot icons"},
        {1513, "  $$$ $$ $  cash 30 / 20 / 10      ¢¢¢ ¢¢ ¢  coins 50 / 30 / 20"},
        {1514, "  Q  windfall gauge               7 ♣ ♦  no prize"},
        {1515, "Colours: yellow coins, green cash, magenta fever, dim: not usable now"},
        {1516, "Help"},
    };
    return table;
}

std::string Get(int key) {
    if (auto* ctrl = ui::LanguageCtrl::sInstance; ctrl && ctrl->HasWord(key)) {
        std::string word = ctrl->GetWord(key);
        if (!word.empty()) return word;
    }
    auto it = English().find(key);
    return it == English().end() ? std::string() : it->second;
}

std::string Get(int key, long long number) {
    std::string word = Get(key);
    if (auto at = word.find("$number"); at != std::string::npos) word.replace(at, 7, std::to_string(number));
    return word;
}

int KeyOfCaption(const std::string& english) {
    if (english.empty()) return 0;
    for (auto& [key, word] : English())
        if (key < 1100 && word == english) return key;
    return 0;
}

void Localise(engine::Text* text) {
    int key = KeyOfCaption(text->text);
    // Without a loaded word (a scene built in a test), the English caption stays.
    auto* ctrl = ui::LanguageCtrl::sInstance;
    if (key == 0 || !ctrl || !ctrl->HasWord(key)) return;
    text->gameObject()->AddComponent<ui::LanguageText>()->key = key;
}

} // namespace quokka::scenes::words
