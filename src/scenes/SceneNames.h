#pragma once
// The names of the scene objects that others look up: the widget view, the scripted player,
// the web stream and the terminal find them by these names, so the scenes make them from
// here. The page cannot include this: the web stream sends it the main menu's paths it lays
// out (web/SceneStream.cpp). The player file's "errands" are button names too.
#include <string>

namespace quokka::scenes::names {

// Scenes. The game loads the last two itself; the scenes check at compile time that these
// are the game's names (GameScene.cpp, ProductRewardScene.cpp), so no face sees the game.
inline constexpr const char* kGameScene = "main";
inline constexpr const char* kLuckySpinScene = "ProductReward";
// The game scene again, under the name the board reloads it by.
inline constexpr const char* kBoardScene = "MyScene";

// The tag of the ball templates, so of every ball on the board (board::BallObj::kTag).
inline constexpr const char* kBallTag = "Ball";

// The board: the stream sends the disc's pose and the balls under the ball root, and draws
// the basket and the catch-all where they stand.
inline constexpr const char* kDisc = "Disc";
inline constexpr const char* kBallRoot = "BallRoot";
inline constexpr const char* kBasket = "Basket";
inline constexpr const char* kCatchAll = "CatchAll";

// Panels: the roots under a canvas. The view titles them by these names; the player knows
// which one is in front by them.
inline constexpr const char* kMainMenu = "MainMenu";
inline constexpr const char* kMoneyPanel = "MoneyPanel";
inline constexpr const char* kMainSlotMachine = "MainSlotMachine";
inline constexpr const char* kTaskPanel = "TaskPanel";
inline constexpr const char* kSettingPanel = "SettingPanel";
inline constexpr const char* kRatingPanel = "RatingPanel";
inline constexpr const char* kLanguagePanel = "LanguagePanel";
inline constexpr const char* kFreeStepPanel = "FreeStepPanel";
inline constexpr const char* kLhjRewardPanel = "LhjRewardPanel";
inline constexpr const char* kShowRewardPanel = "ShowRewardPanel";
inline constexpr const char* kCashOutPanel = "CashOutPanel";
inline constexpr const char* kRedeemPanel = "RedeemPanel";
inline constexpr const char* kNetErrorPanel = "NetErrorPanel";
inline constexpr const char* kMessageBox = "MessageBox";
inline constexpr const char* kTestUI = "TestUI"; // the developers' panel, hidden in play
// The lucky-spin scene's screen, its prize display and its name box.
inline constexpr const char* kProductRewardPanel = "ProductRewardPanel";
inline constexpr const char* kRewardPanel = "RewardPanel";
inline constexpr const char* kNamePanel = "NamePanel";

// The main menu's widgets. The view labels the counters and captions the buttons that show
// no text; the page lays these out by the paths the stream sends (MainMenu/Top/SettingBtn).
inline constexpr const char* kTop = "Top";
inline constexpr const char* kSettingButton = "SettingBtn";
inline constexpr const char* kCashOutButton = "CashOutBtn";
inline constexpr const char* kTaskButton = "TaskBtn";
inline constexpr const char* kLuckySpinButton = "LuckySpinBtn";
inline constexpr const char* kLhjCount = "LhjCount";
inline constexpr const char* kLhjCountText = "LhjCountText";
inline constexpr const char* kDogProgress = "DogProgress";
inline constexpr const char* kDogProgressText = "DogProgressText";
inline constexpr const char* kDogAni = "DogAni";
inline constexpr const char* kFreeModeTimeProgress = "FreeModeTimeProgress";
inline constexpr const char* kFreeModeTimeText = "FreeModeTimeText";
inline constexpr const char* kBallTube = "BallTube";
inline constexpr const char* kStepText = "StepText";
inline constexpr const char* kNextStepTimeText = "NextStepTimeText";
// Shown while fever lasts: the view reads fever from it.
inline constexpr const char* kFreeModeIcon = "FreeModeIcon";
inline constexpr const char* kDropButton = "DropBtn";

// The wallet's coin counter, a button the player visits; labels flying to the wallet live
// under the fly layer.
inline constexpr const char* kCoinButton = "CoinBtn";
inline constexpr const char* kFlyLayer = "FlyLayer";

// The buttons the player taps in the panels.
inline constexpr const char* kCloseButton = "CloseBtn";
inline constexpr const char* kClaimButton = "ClaimBtn";
inline constexpr const char* kAdButton = "AdBtn";
inline constexpr const char* kVideoButton = "VideoBtn";
inline constexpr const char* kLanguageButton = "LanguageBtn";
inline constexpr const char* kOkButton = "OKBtn";
inline constexpr const char* kSpinButton = "SpinBtn";
inline constexpr const char* kCloseRewardButton = "CloseRewardBtn";
// A slot-reward panel's "No, thanks": it closes the panel, so Esc takes it too.
inline constexpr const char* kNoButton = "NoBtn";
// Every close button's name begins so (view::IsCloseButton).
inline constexpr const char* kClosePrefix = "Close";

// The rating panel's star buttons, grade 1 to 5.
inline std::string StarButton(int grade) {
    return "Star" + std::to_string(grade) + "Btn";
}

// The lucky spin's player name and its input.
inline constexpr const char* kUserNameText = "UserNameText";
inline constexpr const char* kNameInput = "NameInput";
// The wheel's prizes, position 0 at the top: the view marks the one at the stop.
inline std::string WheelItem(int position) {
    return "WheelItem" + std::to_string(position);
}

// The text under a button that carries its caption.
inline constexpr const char* kCaption = "Caption";

} // namespace quokka::scenes::names
