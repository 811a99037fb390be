#pragma once
// User-interface widgets as data: the game writes them, a front end draws them.
#include <string>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"

namespace quokka::engine {

// The 2D layout box of a widget; its anchored position is the transform's local x and y.
class RectTransform : public Component {
public:
    Vec2 anchoredPosition() const;
    void SetAnchoredPosition(Vec2 p);
    Vec2 sizeDelta{100, 100};
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
};

class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;
};

class Text : public Graphic {
public:
    std::string text;
    int fontSize = 28;
    // Whether tags in the text (<color=…>, <b>, <size=…>) style it. Off for text a player
    // wrote, which is shown as written: a name is never read as markup.
    bool richText = true;
    // The text as drawn: empty when the widget or its object is hidden.
    const std::string& Shown() const;
};

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Filled };
    std::string sprite; // sprite name; empty: no picture
    Type type = Type::Simple;
    float fillAmount = 1;
    // Sizes the rect to the sprite's own size when one is known.
    void SetNativeSize();
    static void RegisterSpriteSize(const std::string& sprite, Vec2 size);
};

// Buttons are clickable only when active, enabled, interactable and not inside a
// non-interactable canvas group.
class Selectable : public Component {
public:
    bool interactable = true;
    bool IsClickable() const;
};

class Button : public Selectable {
public:
    Event<> onClick;
    // A tap: runs the listeners in order when clickable; returns whether it was clickable.
    bool Click();
};

class Toggle : public Selectable {
public:
    bool isOn = true;
    Event<bool> onValueChanged;
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on) { isOn = on; }
    bool Click();
};

class InputField : public Selectable {
public:
    std::string text;
    int characterLimit = 0;
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    // Typing: replaces the text and reports it, then ends the edit.
    void Type(const std::string& value);
};

class Canvas : public Component {
public:
    int sortingOrder = 0;
};

class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

class CanvasScaler : public Component {
public:
    Vec2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0;
    // Screen pixels per canvas unit on the current screen.
    float ScaleFactor() const;
};

// Screen points (pixels, origin bottom left) and widget space. The outermost canvas
// covers the screen with its origin at the screen's centre, scaled by its CanvasScaler.
class RectTransformUtility {
public:
    // The screen point in the local space of the widget's transform.
    static Vec2 ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint);
};

// Text drawn in the 3D world (hole ratios on the disc).
class TextMesh : public Component {
public:
    std::string text;
    Color color = Color::White();
    float characterSize = 1;
    int fontSize = 0; // 0: the font's own size
};

} // namespace quokka::engine
