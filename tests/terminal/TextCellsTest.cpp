#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "terminal/TextCells.h"
#include "terminal/Utf8Locale.h"

namespace quokka::terminal {
namespace {

using TextCellsTest = Utf8Locale;

// The texts of wrapped lines, "|" between lines.
std::string Texts(const std::vector<Line>& lines) {
    std::string out;
    for (auto& line : lines) {
        if (!out.empty()) out += "|";
        for (auto& run : line)
            for (wchar_t c : run.text)
                out += Utf8(c);
    }
    return out;
}

TEST_F(TextCellsTest, WidthCountsCellsNotCharacters) {
    struct Case {
        const char* text;
        int cells;
    };
    for (const Case& c : std::vector<Case>{
             {"", 0},
             {"abc", 3},
             {"日本", 4},    // wide
             {"😀!", 3},      // emoji
             {"e\u0301", 1}, // a combining mark takes no cell
             {"a\x01"
              "b",
              2}, // nor does a control character
             {"[7] $0 cash", 11},
         })
        EXPECT_EQ(Width(Wide(c.text)), c.cells) << c.text;
    EXPECT_EQ(Width(Line{{L"日", kBold, {}}, {L"ab", kDim, {}}, {L"", kPlain, {}}}), 4);
}

TEST_F(TextCellsTest, WideReplacesBytesThatStartNoCharacter) {
    EXPECT_EQ(Wide("a\xff"
                   "b"),
              L"a?b");
    EXPECT_EQ(Wide("\xe6\x97"), L"??"); // a cut sequence, byte by byte
    EXPECT_EQ(Wide("Zoë中😀"), L"Zoë中😀");
}

TEST_F(TextCellsTest, ClipDropsWhatDoesNotFitFromTheEnd) {
    struct Case {
        const char* text;
        int cells;
        const char* clipped;
    };
    for (const Case& c : std::vector<Case>{
             {"hello", 3, "hel"},
             {"hello", 5, "hello"},
             {"hello", 9, "hello"},
             {"hello", 0, ""},
             {"hello", -2, ""}, // a run that starts past the edge
             {"", 4, ""},
             {"a日b", 2, "a"}, // the wide character would straddle the edge: it goes whole
             {"a日b", 3, "a日"},
             {"日本", 1, ""},
             {"😀😀", 3, "😀"},
             {"e\u0301x", 1, "e\u0301"}, // the mark stays with its letter
         })
        EXPECT_EQ(Clip(Wide(c.text), c.cells), Wide(c.clipped)) << c.text << " in " << c.cells;
}

TEST_F(TextCellsTest, CentrePadsAfterThenBefore) {
    struct Case {
        const char* text;
        int cells;
        const char* centred;
    };
    for (const Case& c : std::vector<Case>{
             {"$", 3, " $ "},
             {"$$", 3, "$$ "},
             {"$$$", 3, "$$$"},
             {"¢¢¢", 3, "¢¢¢"},
             {"", 3, "   "},
             {"中", 3, "中 "},
             {"e\u0301", 3, " e\u0301 "},
             {"abcd", 3, "abcd"}, // too wide: left as it is
             {"x", 0, "x"},
         })
        EXPECT_EQ(Centre(Wide(c.text), c.cells), Wide(c.centred)) << c.text;
}

TEST_F(TextCellsTest, WrapBreaksAfterSpacesAndNeverLosesText) {
    struct Case {
        const char* text;
        int cells;
        const char* lines;
    };
    for (const Case& c : std::vector<Case>{
             {"hello world", 11, "hello world"},
             {"hello world", 8, "hello |world"}, // the space stays, the next line starts at the word
             {"hello world", 5, "hello|world"},
             {"ab   cd", 2, "ab|cd"},       // spaces at a break are dropped
             {"abcdefgh", 3, "abc|def|gh"}, // no space: cut where the line ends
             {"日本語", 3, "日|本|語"},     // a wide character is never split
             {"日本", 1, "日|本"},          // wider than the line: one a line, overflowing
             {"ab", 0, "a|b"},
             {"e\u0301e\u0301e\u0301", 2, "e\u0301e\u0301|e\u0301"},
             {"", 4, ""},
         })
        EXPECT_EQ(Texts(Wrap(Line{{Wide(c.text), kPlain, {}}}, c.cells)), c.lines)
            << c.text << " in " << c.cells;
}

TEST_F(TextCellsTest, WrapKeepsEachRunsLookAndIdAcrossTheBreak) {
    const Look key{Ink::Key, Emphasis::Bold};
    const Line in{
        {L"[1] ", key, "A"}, {L"Claim it", kBold, "A"}, {L"  ", kPlain, {}}, {L"[2] Cancel", key, "B"}};
    const auto lines = Wrap(in, 12);
    EXPECT_EQ(Texts(lines), "[1] Claim it|[2] Cancel");
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[0].size(), 2u);
    EXPECT_EQ(lines[0][1].look, kBold);
    EXPECT_EQ(lines[0][1].id, "A");
    ASSERT_EQ(lines[1].size(), 1u);
    EXPECT_EQ(lines[1][0].look, key);
    EXPECT_EQ(lines[1][0].id, "B");

    // A run that fills the line exactly sends the next run whole to the next line.
    EXPECT_EQ(Texts(Wrap(Line{{L"ab", kPlain, {}}, {L"cd", kDim, {}}}, 2)), "ab|cd");
    // A run cut in the middle of a word continues on the next line.
    const auto cut = Wrap(Line{{L"abc", kPlain, "x"}, {L"def", kDim, "y"}}, 4);
    EXPECT_EQ(Texts(cut), "abcd|ef");
    EXPECT_EQ(cut[1][0].id, "y");
}

TEST_F(TextCellsTest, TypedTextRoundTripsAndLosesWholeCharacters) {
    const std::string typed = "Zoë中😀";
    std::string out;
    for (wchar_t c : Wide(typed))
        out += Utf8(c);
    EXPECT_EQ(out, typed);
    EXPECT_EQ(Utf8(static_cast<wchar_t>(0xD800)), ""); // a lone surrogate has no UTF-8

    std::string s = typed;
    for (const char* left : {"Zoë中", "Zoë", "Zo", "Z", "", ""}) {
        PopLastCharacter(s);
        EXPECT_EQ(s, left);
    }
}

TEST_F(TextCellsTest, ColoursGoToTheNearestOfEight) {
    struct Case {
        const char* hex;
        Look look;
    };
    for (const Case& c : std::vector<Case>{
             {"#FF0000", {Ink::Red, Emphasis::Bold}},
             {"#00FF00", {Ink::Cash, Emphasis::Bold}},
             {"#0000FF", {Ink::Blue, Emphasis::Bold}},
             {"#FFFF00", {Ink::Coin, Emphasis::Bold}},
             {"#FF00FF", {Ink::Magenta, Emphasis::Bold}},
             {"#00FFFF", {Ink::Cyan, Emphasis::Bold}},
             {"#ff69b4", {Ink::Magenta, Emphasis::Bold}}, // lower case; pink is nearest magenta
             {"#800000", {Ink::Red, Emphasis::Bold}},     // a channel counts from 128
             {"#7F0000", kBold},
             {"#FFFFFF", kBold}, // white and black: the default colour
             {"#000000", kBold},
             {"FF0000", kPlain}, // not "#RRGGBB"
             {"#FF000", kPlain},
             {"", kPlain},
         })
        EXPECT_EQ(ColourLook(c.hex), c.look) << c.hex;
}

TEST_F(TextCellsTest, TonesHaveTheirInk) {
    EXPECT_EQ(ToneLook("coin"), (Look{Ink::Coin, Emphasis::Bold}));
    EXPECT_EQ(ToneLook("cash"), (Look{Ink::Cash, Emphasis::Bold}));
    EXPECT_EQ(ToneLook("fever"), (Look{Ink::Fever, Emphasis::Bold}));
    EXPECT_EQ(ToneLook("star"), kPlain);
    EXPECT_EQ(ToneLook(""), kPlain);
    EXPECT_EQ(ToneLook("fever") | Emphasis::Blink, (Look{Ink::Fever, Emphasis::Bold | Emphasis::Blink}));
}

} // namespace
} // namespace quokka::terminal
