#pragma once
#include <string>
#include <vector>

#include "engine/base/Math.h"

namespace quokka::engine {
class Button;
class SceneObject;
} // namespace quokka::engine

namespace quokka::view {

// What a front end shows of the game, read from the scene once a frame: the panels
// in back-to-front order with their widgets as a player reads them, the board's
// marks, the reels, the sounds played and the video on screen. The terminal and the
// browser both draw it and tap through it, so a panel added to the game shows in both.
struct WidgetView {
    enum class Kind { Text, Image, Button, Toggle, Input };

    // A run of text in one colour; colour is "#RRGGBB", or empty for the default.
    struct Span {
        std::string text;
        std::string colour;
    };

    struct Widget {
        // Stable across frames and unique in the view: the object path under the canvas,
        // "SettingPanel/CloseBtn", with "#n" after a name its siblings share.
        std::string id;
        Kind kind = Kind::Text;
        std::string name; // the scene object's name
        // Texts, captions, input contents: in the current language, markup taken out.
        std::string text;
        std::vector<Span> spans; // the same text in colour runs
        // What a player calls the widget when its text alone does not say it ("Balls"
        // before the step count); in the current language; may be empty.
        std::string label;
        // Images: the sprite and what it carries ("coins", "cash", "star", "x20 balls",
        // a reel icon); empty when the picture is only decoration.
        std::string sprite;
        std::string picture;
        // What the picture is about, for colour: "coin", "cash", "fever", or empty.
        std::string tone;
        bool filled = false; // a bar: fill is its share, 0 to 1
        float fill = 1;
        bool on = false;       // toggles, the selected language, a lit star, the wheel's stop
        bool enabled = true;   // buttons, toggles, inputs: interactable
        bool tappable = false; // a tap would reach it now: enabled and not covered by a panel
        // The key that taps it in its panel ('1'..'9', 'a'..): fixed for the widget, whatever
        // else is shown; 0 for none. Keys repeat between panels, never among tappable widgets.
        char key = 0;
        bool closes = false; // a close or back button: Esc taps it
        bool flying = false; // a label on its way to the wallet: comes and goes, keeps no place
        // Position in canvas units (centre of the screen at 0, y up), for layout.
        engine::Vec2 at;
        // The widget's place in its panel's tree, hidden parts counted: fixed for the widget,
        // so a layout can keep room for it while it is hidden.
        int order = 0;
    };

    struct Panel {
        std::string id;    // the panel's root object name, "SettingPanel"
        std::string title; // what a player calls it, in the current language
        // An open modal panel covers what is under it: only its widgets (and those of
        // panels over it) take taps.
        bool modal = false;
        std::vector<Widget> widgets; // top to bottom, left to right
    };

    struct WorldMark {
        engine::Vec3 position;
        std::string text; // "o" for a coin ball, "$" for a cash ball, "U" the basket, else a hole's ratio
        bool ball = false;
        bool cash = false;
    };

    struct Reel {
        std::string sprite;
        int icon = -1;       // icon index shown in the window, -1 none
        std::string picture; // what the icon carries
    };

    struct Video {
        bool playing = false;
        bool rewarded = false;
        double secondsLeft = 0;
    };

    std::string scene;         // "main" or the lucky-spin scene
    std::vector<Panel> panels; // back to front; only panels that show something
    int front = -1;            // index of the modal panel in front, -1 when none is open
    // An input blocker with nothing to show covers the screen (the lucky-spin wheel turning):
    // what is under it is shown, but nothing takes taps.
    bool blocked = false;
    std::vector<WorldMark> marks;
    std::vector<Reel> reels;     // the main slot machine, left to right
    std::vector<Reel> freeReels; // the free-step machine, when its panel is open
    bool fever = false;
    Video video;
    std::vector<std::string> sounds;     // sounds played since the last capture
    std::vector<std::string> openedUrls; // addresses opened since the last capture

    static WidgetView Capture();

    // What the scripted player reads: every clickable button, covered or not, in the order
    // the objects were made, with the panel it belongs to. Much cheaper than Capture, and
    // leaves the sounds and addresses for the next Capture.
    struct ButtonEntry {
        engine::Button* button;
        std::string panel;
    };
    static std::vector<ButtonEntry> ClickableButtons();
    // A full-screen video is playing (video.playing, without a Capture): it covers the screen,
    // so nobody taps the game.
    static bool VideoPlaying();
    // An input blocker covers the screen (blocked, without taking Capture's sounds and addresses).
    static bool InputBlocked();

    const Panel* FindPanel(const std::string& id) const;
    const Widget* Find(const std::string& id) const;
    // The tappable widget with the key in the panels that take taps now, front first.
    const Widget* ByKey(char key) const;

    enum class TapResult { Done, Unknown, Covered, Disabled };
    // Taps the widget with the id as a finger would: refused when there is no such widget,
    // when an open panel covers it, or when it cannot be used. Reads the scene afresh.
    static TapResult Tap(const std::string& id);
    // Types the text into the input field with the id and ends the edit.
    static TapResult Type(const std::string& id, const std::string& text);
};

// The name of the panel a widget belongs to: its topmost ancestor below a canvas.
std::string PanelOf(const engine::SceneObject* object);
// An object's step in a widget id: its name, "#n" after a name that n earlier siblings share.
std::string ChildId(const engine::SceneObject* object);
// A button's caption: the first shown text under it, else its object's name.
std::string CaptionOf(const engine::Button* button);
// Whether the button of the name closes its panel ("CloseBtn", "CloseNameBtn"): Esc taps it,
// and the scripted player leaves a panel by it.
bool IsCloseButton(const std::string& buttonName);
// A widget's name as a person would read it: "StepText" is "Step", "DropBtn" is "Drop".
std::string Readable(const std::string& objectName);
// Rich-text markup ("<color=#FF69B4>x</color>", "<b>") turned into colour runs.
std::vector<WidgetView::Span> ParseMarkup(const std::string& text);

} // namespace quokka::view
