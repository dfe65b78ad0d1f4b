#include "platform/TColor.h"

#include <QGuiApplication>
#include <QPalette>

namespace platform {

namespace {

// Classic desktop values, used when no application palette answers for an index.
constexpr TColor kDefaultSystemColors[] = {
    rgbColor(200, 200, 200), rgbColor(0, 0, 0),       rgbColor(153, 180, 209), rgbColor(191, 205, 219),
    rgbColor(240, 240, 240), rgbColor(255, 255, 255), rgbColor(100, 100, 100), rgbColor(0, 0, 0),
    rgbColor(0, 0, 0),       rgbColor(0, 0, 0),       rgbColor(180, 180, 180), rgbColor(244, 247, 252),
    rgbColor(171, 171, 171), rgbColor(0, 120, 215),   rgbColor(255, 255, 255), rgbColor(240, 240, 240),
    rgbColor(160, 160, 160), rgbColor(109, 109, 109), rgbColor(0, 0, 0),       rgbColor(0, 0, 0),
    rgbColor(255, 255, 255), rgbColor(105, 105, 105), rgbColor(227, 227, 227), rgbColor(0, 0, 0),
    rgbColor(255, 255, 225),
};

bool paletteRole(int index, QPalette::ColorRole& role)
{
    switch (index) {
    case COLOR_WINDOW: role = QPalette::Base; return true;
    case COLOR_WINDOWTEXT: role = QPalette::Text; return true;
    case COLOR_HIGHLIGHT: role = QPalette::Highlight; return true;
    case COLOR_HIGHLIGHTTEXT: role = QPalette::HighlightedText; return true;
    case COLOR_BTNFACE: role = QPalette::Button; return true;
    case COLOR_BTNTEXT: role = QPalette::ButtonText; return true;
    case COLOR_BTNSHADOW: role = QPalette::Mid; return true;
    case COLOR_BTNHIGHLIGHT: role = QPalette::Light; return true;
    case COLOR_3DDKSHADOW: role = QPalette::Shadow; return true;
    case COLOR_3DLIGHT: role = QPalette::Midlight; return true;
    case COLOR_INFOTEXT: role = QPalette::ToolTipText; return true;
    case COLOR_INFOBK: role = QPalette::ToolTipBase; return true;
    default: return false;
    }
}

} // namespace

TColor colorToRGB(TColor color)
{
    if (!isSystemColor(color))
        return color & 0x00FFFFFF;
    const int index = static_cast<int>(static_cast<std::uint32_t>(color) & 0xFF);
    QPalette::ColorRole role;
    if (qGuiApp && paletteRole(index, role))
        return fromQColor(QGuiApplication::palette().color(QPalette::Active, role));
    constexpr int count = sizeof(kDefaultSystemColors) / sizeof(kDefaultSystemColors[0]);
    return index < count ? kDefaultSystemColors[index] : clBlack;
}

QColor toQColor(TColor color)
{
    const TColor rgb = colorToRGB(color);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

TColor fromQColor(const QColor& color)
{
    return rgbColor(color.red(), color.green(), color.blue());
}

} // namespace platform
