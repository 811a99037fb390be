/*
 * Converts text between UTF-8 and wide characters, measures it in screen cells, and clips, centres
 * or wraps it to a width. Widths come from CellWidth, so limits are cells, not characters.
 * Conversions and widths follow the current C locale, which must be set first for text beyond
 * ASCII.
 */
#include "terminal/TextCells.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <string_view>

#include "engine/base/ParseNumber.h"

namespace quokka::terminal {

namespace {
int CellWidth(wchar_t c) {
    // wcwidth gives -1 for a character that does not print, which would shrink the sum.
    return std::max(0, ::wcwidth(c));
}
} // namespace

std::wstring Wide(const std::string& s) {
    std::wstring out;
    std::mbstate_t state{};
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end) {
        wchar_t c;
        size_t n = std::mbrtowc(&c, p, static_cast<size_t>(end - p), &state);
        if (n == 0) break;
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
            out += L'?';
            state = {};
            ++p;
            continue;
        }
        out += c;
        p += n;
    }
    return out;
}

std::string Utf8(wchar_t c) {
    std::string out(MB_CUR_MAX, '\0');
    std::mbstate_t state{};
    size_t n = std::wcrtomb(out.data(), c, &state);
    if (n == static_cast<size_t>(-1)) return {};
    out.resize(n);
    return out;
}

void PopLastCharacter(std::string& s) {
    while (!s.empty()) {
        unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        // UTF-8 continuation bytes are 10xxxxxx: for "é", C3 A9, the A9 goes and the loop
        // continues, then C3 goes and ends it.
        if ((c & 0xC0) != 0x80) break;
    }
}

int Width(const std::wstring& s) {
    int w = 0;
    for (wchar_t c : s)
        w += CellWidth(c);
    return w;
}

int Width(const Line& line) {
    int w = 0;
    for (auto& r : line)
        w += Width(r.text);
    return w;
}

std::wstring Clip(std::wstring text, int cells) {
    while (!text.empty() && Width(text) > cells)
        text.pop_back();
    return text;
}

std::wstring Centre(std::wstring text, int cells) {
    // Odd widths grow in front, even ones behind: "ab" in 5 cells ends with one space before and
    // two after.
    while (Width(text) < cells)
        text = (Width(text) % 2 ? L" " : L"") + text + (Width(text) % 2 ? L"" : L" ");
    return text;
}

std::vector<Line> Wrap(const Line& in, int width) {
    std::vector<Line> lines(1);
    int used = 0;
    for (const TextRun& run : in) {
        std::wstring rest = run.text;
        while (!rest.empty()) {
            int room = width - used;
            if (Width(rest) <= room) {
                lines.back().push_back({rest, run.look, run.id});
                used += Width(rest);
                break;
            }
            // The longest head that fits, cut after a space when there is one.
            size_t cut = 0;
            int w = 0;
            size_t lastSpace = std::wstring::npos;
            while (cut < rest.size() && w + CellWidth(rest[cut]) <= room) {
                w += CellWidth(rest[cut]);
                if (rest[cut] == L' ') lastSpace = cut;
                ++cut;
            }
            // "hello world" in 8 cells fits up to "hello wo"; the space at 5 moves the cut to 6,
            // leaving "world" for the next line.
            if (lastSpace != std::wstring::npos && cut < rest.size()) cut = lastSpace + 1;
            // Without this the loop would not advance; with used above 0, a cut of 0 just closes
            // the line and retries at full width.
            if (cut == 0 && used == 0) cut = 1; // a character wider than the line
            if (cut > 0) lines.back().push_back({rest.substr(0, cut), run.look, run.id});
            rest.erase(0, cut);
            lines.emplace_back();
            used = 0;
            while (!rest.empty() && rest.front() == L' ')
                rest.erase(0, 1);
        }
    }
    // A run that ended in dropped spaces leaves an empty last line; the result still has at least
    // one line.
    if (lines.back().empty() && lines.size() > 1) lines.pop_back();
    return lines;
}

Look ToneLook(const std::string& tone) {
    if (tone == "coin") return {Ink::Coin, Emphasis::Bold};
    if (tone == "cash") return {Ink::Cash, Emphasis::Bold};
    if (tone == "fever") return {Ink::Fever, Emphasis::Bold};
    return kPlain;
}

Look ColourLook(const std::string& hex) {
    if (hex.size() != 7) return kPlain;
    auto channel = [&](int i) {
        return engine::ParseNumber<int>(std::string_view(hex).substr(static_cast<size_t>(1 + 2 * i), 2), 16)
            .value_or(0);
    };
    // Each channel becomes one bit, red 4, green 2, blue 1: "#FFD700" gives 1, 1, 0, so case 6.
    int r = channel(0) > 127, g = channel(1) > 127, b = channel(2) > 127;
    switch (r << 2 | g << 1 | b) {
    case 4:
        return {Ink::Red, Emphasis::Bold};
    case 2:
        return {Ink::Cash, Emphasis::Bold};
    case 1:
        return {Ink::Blue, Emphasis::Bold};
    case 6:
        return {Ink::Coin, Emphasis::Bold};
    case 5:
        return {Ink::Magenta, Emphasis::Bold};
    case 3:
        return {Ink::Cyan, Emphasis::Bold};
    default:
        return kBold;
    }
}

} // namespace quokka::terminal
