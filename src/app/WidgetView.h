#pragma once
#include <string>
#include <vector>

#include "engine/Math.h"

namespace quokka::engine {
class Button;
class SceneObject;
} // namespace quokka::engine

namespace quokka::app {

// What a front end shows of the scene: balls and world labels seen from above,
// texts grouped by the panel they belong to, and the buttons one can tap.
struct WidgetView {
    struct WorldMark {
        engine::Vec3 position;
        std::string text; // "o" for a coin ball, "$" for a cash ball, else a label
        bool ball = false;
    };
    struct PanelText {
        std::string panel;
        std::string text;
    };
    struct ButtonEntry {
        engine::Button* button;
        std::string panel;
        std::string label;
    };
    std::vector<WorldMark> marks;
    std::vector<PanelText> texts;
    std::vector<ButtonEntry> buttons;
    // The main slot machine's columns: the icon each shows in its window, left to right.
    std::vector<std::string> reels;
    // Sounds played since the last capture.
    std::vector<std::string> sounds;

    static WidgetView Capture();
};

// The name of the panel a widget belongs to: its topmost ancestor below a canvas.
std::string PanelOf(const engine::SceneObject* object);
// A button's caption: the first shown text under it, else its object's name.
std::string CaptionOf(const engine::Button* button);
// A widget's name as a person would read it: "StepText" is "Step", "DropBtn" is "Drop".
std::string Readable(const std::string& objectName);

} // namespace quokka::app
