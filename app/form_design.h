// The window's design, once for both windows (Qt on Linux, Win32 on Windows)
// and their tests: the places of the controls in 96-DPI pixels of the client
// area, the font, and the close timer's delay. A window at another DPI scales
// every figure with Scale().
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace wayfold::form_design {

struct TPlace {
    int Left, Top, Width, Height;
};

inline constexpr int kClientWidth = 231;
// 120 held three options; the times' row below the display form adds 22.
inline constexpr int kClientHeight = 142;
// Where the window opens on the screen.
inline constexpr int kLeft = 2;
inline constexpr int kTop = 98;

// Every place is in the window's client area, the display form's two items
// too (a toolkit that puts them inside their frame subtracts the frame's corner).
inline constexpr TPlace kHint{8, 6, 211, 12};
inline constexpr TPlace kDatumShift{32, 24, 161, 17};
inline constexpr TPlace kFlattenAltitudes{32, 48, 129, 17};
inline constexpr TPlace kDisplayForm{40, 74, 137, 41};
inline constexpr TPlace kLineItem{48, 92, 60, 17}; // the frame's two columns
inline constexpr TPlace kPointItem{112, 92, 60, 17};
inline constexpr TPlace kWriteTimes{32, 121, 161, 17};

// `place` relative to the corner of `frame`.
constexpr TPlace Within(const TPlace& frame, const TPlace& place)
{
    return {place.Left - frame.Left, place.Top - frame.Top, place.Width, place.Height};
}

// 96-DPI pixels at `dpi`, rounded to the nearest pixel as Windows' MulDiv does.
constexpr int Scale(int pixels, int dpi) { return (pixels * dpi + 48) / 96; }

// The window's place moved, as little as it must, to lie inside `area` (the
// work area of its screen: a taskbar on the left must not cover it); a window
// larger than the area keeps its top left corner in it.
constexpr TPlace KeepInside(TPlace window, const TPlace& area)
{
    window.Left = std::max(std::min(window.Left, area.Left + area.Width - window.Width), area.Left);
    window.Top = std::max(std::min(window.Top, area.Top + area.Height - window.Height), area.Top);
    return window;
}

// The hint's width for a text `textWidth` pixels wide in the window's font:
// 211 pixels hold it in MS PGothic; a wider stand-in font may take up to the
// window's right edge rather than cut the sentence short.
constexpr int HintWidth(int textWidth, int dpi = 96)
{
    return std::clamp(textWidth, Scale(kHint.Width, dpi), Scale(kClientWidth - kHint.Left, dpi));
}

// "ＭＳ Ｐゴシック" where the system has it; otherwise the first of these it has
// (proportional Japanese fonts first, as MS PGothic is one; IPAPGothic is its
// metric-compatible stand-in where Windows' own fonts are missing), else any
// font with Japanese.
inline constexpr std::array<std::string_view, 9> kFontFamilies{"ＭＳ Ｐゴシック", "MS PGothic",   "IPAPGothic",
                                                               "MS UI Gothic",    "Yu Gothic UI", "Meiryo UI",
                                                               "Meiryo",          "VL PGothic",   "Noto Sans CJK JP"};
inline constexpr int kFontPixels = 12;

// After a command-line batch that went through, the window closes this long after.
inline constexpr int kCloseDelayMilliseconds = 250;

} // namespace wayfold::form_design
