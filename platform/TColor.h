#pragma once
#include <cstdint>

#include <QColor>

namespace platform {

// A colour in the stored encoding: 0x00BBGGRR for a plain colour, 0x80000000 + index for a system colour.
// Settings, configuration files and export snapshots keep this encoding, so it is the value passed around.
using TColor = std::int32_t;

constexpr TColor rgbColor(int red, int green, int blue)
{
    return static_cast<TColor>((blue & 0xFF) << 16 | (green & 0xFF) << 8 | (red & 0xFF));
}

constexpr bool isSystemColor(TColor color) { return (static_cast<std::uint32_t>(color) & 0xFF000000u) == 0x80000000u; }

// System colour indexes, as the stored values number them.
enum SystemColorIndex {
    COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2, COLOR_INACTIVECAPTION = 3,
    COLOR_MENU = 4, COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6, COLOR_MENUTEXT = 7, COLOR_WINDOWTEXT = 8,
    COLOR_CAPTIONTEXT = 9, COLOR_ACTIVEBORDER = 10, COLOR_INACTIVEBORDER = 11, COLOR_APPWORKSPACE = 12,
    COLOR_HIGHLIGHT = 13, COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16,
    COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18, COLOR_INACTIVECAPTIONTEXT = 19, COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22, COLOR_INFOTEXT = 23, COLOR_INFOBK = 24,
};

constexpr TColor systemColor(int index) { return static_cast<TColor>(0x80000000u | static_cast<std::uint32_t>(index)); }

constexpr TColor clBlack = rgbColor(0, 0, 0);
constexpr TColor clMaroon = rgbColor(128, 0, 0);
constexpr TColor clGreen = rgbColor(0, 128, 0);
constexpr TColor clOlive = rgbColor(128, 128, 0);
constexpr TColor clNavy = rgbColor(0, 0, 128);
constexpr TColor clPurple = rgbColor(128, 0, 128);
constexpr TColor clTeal = rgbColor(0, 128, 128);
constexpr TColor clGray = rgbColor(128, 128, 128);
constexpr TColor clSilver = rgbColor(192, 192, 192);
constexpr TColor clRed = rgbColor(255, 0, 0);
constexpr TColor clLime = rgbColor(0, 255, 0);
constexpr TColor clYellow = rgbColor(255, 255, 0);
constexpr TColor clBlue = rgbColor(0, 0, 255);
constexpr TColor clFuchsia = rgbColor(255, 0, 255);
constexpr TColor clAqua = rgbColor(0, 255, 255);
constexpr TColor clWhite = rgbColor(255, 255, 255);

constexpr TColor clScrollBar = systemColor(COLOR_SCROLLBAR);
constexpr TColor clBackground = systemColor(COLOR_BACKGROUND);
constexpr TColor clWindow = systemColor(COLOR_WINDOW);
constexpr TColor clWindowText = systemColor(COLOR_WINDOWTEXT);
constexpr TColor clHighlight = systemColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = systemColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = systemColor(COLOR_BTNFACE);
constexpr TColor clBtnShadow = systemColor(COLOR_BTNSHADOW);
constexpr TColor clGrayText = systemColor(COLOR_GRAYTEXT);
constexpr TColor clBtnText = systemColor(COLOR_BTNTEXT);
constexpr TColor clBtnHighlight = systemColor(COLOR_BTNHIGHLIGHT);
constexpr TColor cl3DDkShadow = systemColor(COLOR_3DDKSHADOW);
constexpr TColor cl3DLight = systemColor(COLOR_3DLIGHT);
constexpr TColor clInfoText = systemColor(COLOR_INFOTEXT);
constexpr TColor clInfoBk = systemColor(COLOR_INFOBK);

// Resolves a system colour to its plain 0x00BBGGRR value (from the application palette where one exists).
TColor colorToRGB(TColor color);
// The colour to paint with; system colours are resolved first.
QColor toQColor(TColor color);
// The stored encoding of a plain colour (alpha is dropped).
TColor fromQColor(const QColor& color);

} // namespace platform
