#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace quokka::terminal {

// The terminal's colours, one pair each, numbered as the screen sets them up.
enum class Ink : std::uint8_t { Default, Coin, Cash, Fever, Title, Key, Red, Blue, Cyan, Magenta };

enum class Emphasis : std::uint8_t { None = 0, Bold = 1, Dim = 2, Reverse = 4, Blink = 8 };
constexpr Emphasis operator|(Emphasis a, Emphasis b) {
    return static_cast<Emphasis>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool Has(Emphasis set, Emphasis e) {
    return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(e)) != 0;
}

// How a run of text looks, in words the terminal library does not own, so that text can be
// laid out and checked without a screen.
struct Look {
    Ink ink = Ink::Default;
    Emphasis emphasis = Emphasis::None;
    bool operator==(const Look&) const = default;
};
constexpr Look operator|(Look look, Emphasis e) {
    return {look.ink, look.emphasis | e};
}

constexpr Look kPlain{};
constexpr Look kBold{Ink::Default, Emphasis::Bold};
constexpr Look kDim{Ink::Default, Emphasis::Dim};

// A run of text in one look; a button's runs carry its id for the mouse.
struct TextRun {
    std::wstring text;
    Look look;
    std::string id;
};
using Line = std::vector<TextRun>;

// UTF-8 to wide characters in the current locale; a byte that starts no character is '?'.
std::wstring Wide(const std::string& utf8);
// One wide character as UTF-8; empty when the locale cannot write it.
std::string Utf8(wchar_t c);
// Removes the last character, all of its bytes.
void PopLastCharacter(std::string& utf8);

// Cells on screen: two for a wide character, none for a combining mark or one that does not print.
int Width(const std::wstring& text);
int Width(const Line& line);
// The text shortened from the end until it fits the cells; a wide character that would
// straddle the edge goes whole.
std::wstring Clip(std::wstring text, int cells);
// The text padded with spaces to at least the cells, alternately after and before it.
std::wstring Centre(std::wstring text, int cells);
// Runs wrapped into lines no wider than the cells, broken after a space where one fits.
std::vector<Line> Wrap(const Line& line, int cells);

// The look of a picture's tone: "coin", "cash" or "fever"; plain for any other.
Look ToneLook(const std::string& tone);
// The nearest of the terminal's eight colours to "#RRGGBB", bold; plain for another form.
Look ColourLook(const std::string& hex);

} // namespace quokka::terminal
