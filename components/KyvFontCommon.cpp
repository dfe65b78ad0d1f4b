#include "components/KyvFontCommon.h"

#include <algorithm>

#include <QFontDatabase>

// The resources live in this static library; without a reference the linker would drop them.
static void initComponentResources() { Q_INIT_RESOURCE(components); }

namespace {

// Longer names come from damaged settings; no installed family is named like that.
constexpr int kMaxFontNameLength = 255;

constexpr int kCharsetValues[] = {0, 1, 2, 128, 129, 129, 134, 136, 255, 130, 177, 178, 161, 162, 163, 222,
                                  238, 204, 77, 186};

// The writing system that stands for a character set; the default set asks for every family.
QFontDatabase::WritingSystem writingSystemFor(TKyvFontCharSet charset)
{
    switch (charset) {
    case fcsDEFAULT: return QFontDatabase::Any;
    case fcsSYMBOL: return QFontDatabase::Symbol;
    case fcsSHIFTJIS: return QFontDatabase::Japanese;
    case fcsHANGEUL:
    case fcsHANGUL:
    case fcsJOHAB: return QFontDatabase::Korean;
    case fcsGB2312: return QFontDatabase::SimplifiedChinese;
    case fcsCHINESEBIG5: return QFontDatabase::TraditionalChinese;
    case fcsHEBREW: return QFontDatabase::Hebrew;
    case fcsARABIC: return QFontDatabase::Arabic;
    case fcsGREEK: return QFontDatabase::Greek;
    case fcsVIETNAMESE: return QFontDatabase::Vietnamese;
    case fcsTHAI: return QFontDatabase::Thai;
    case fcsRUSSIAN: return QFontDatabase::Cyrillic;
    default: return QFontDatabase::Latin;
    }
}

// Fonts that carry pictures in place of letters; fontconfig reports them with the symbol script.
bool isSymbolFamily(const QString& family)
{
    return QFontDatabase::writingSystems(family).contains(QFontDatabase::Symbol);
}

// A family that several foundries ship is listed as "Name [foundry]"; users know it by its name alone,
// and a font asked for by that name is found whichever foundry made it.
QString plainFamilyName(const QString& family)
{
    const qsizetype foundry = family.lastIndexOf(QLatin1String(" ["));
    return foundry > 0 && family.endsWith(QLatin1Char(']')) ? family.left(foundry) : family;
}

// Fontconfig keeps no family class, so it is told from the pitch and the usual words of family names;
// a family that gives no hint is of the don't-care class, which every family filter keeps.
int familyClass(const QString& family)
{
    const QString name = family.toLower();
    if (QFontDatabase::isFixedPitch(family) || name.contains(QLatin1String("mono")))
        return ffModern;
    if (name.contains(QLatin1String("sans")))
        return ffSwiss;
    if (name.contains(QLatin1String("serif")) || name.contains(QLatin1String("roman")))
        return ffRoman;
    if (name.contains(QLatin1String("script")) || name.contains(QLatin1String("chancery"))
        || name.contains(QLatin1String("hand")))
        return ffScript;
    if (name.contains(QLatin1String("decorative")) || name.contains(QLatin1String("fantasy")))
        return ffDecorative;
    return 0;
}

int fontType(const QString& family)
{
    return QFontDatabase::isSmoothlyScalable(family) ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE;
}

bool containsName(const QList<TKyvFontEntry>& list, const QString& name)
{
    return std::any_of(list.begin(), list.end(), [&name](const TKyvFontEntry& entry) {
        return entry.Name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

int CharsetValue(TKyvFontCharSet charset)
{
    const int index = static_cast<int>(charset);
    return index >= 0 && index < static_cast<int>(std::size(kCharsetValues)) ? kCharsetValues[index] : 1;
}

bool IsUsableFontName(const QString& name)
{
    if (name.trimmed().isEmpty() || name.size() > kMaxFontNameLength)
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c.isPrint(); });
}

void TKyvFontOptions::Changed()
{
    if (OnChange)
        OnChange();
}

void TKyvFontOptions::SetCharset(TKyvFontCharSet value)
{
    if (value == charset_)
        return;
    charset_ = value;
    Changed();
}

void TKyvFontOptions::SetDevice(TFontDialogDevice value)
{
    if (value == device_)
        return;
    device_ = value;
    Changed();
}

void TKyvFontOptions::SetExcludeSymbolFonts(bool value)
{
    if (value == excludeSymbolFonts_)
        return;
    excludeSymbolFonts_ = value;
    Changed();
}

void TKyvFontOptions::SetFamilies(TKyvFamilies value)
{
    if (value == families_)
        return;
    families_ = value;
    if (filterFamilies_)
        Changed();
}

void TKyvFontOptions::SetFilterFamilies(bool value)
{
    if (value == filterFamilies_)
        return;
    filterFamilies_ = value;
    Changed();
}

void TKyvFontOptions::SetPitch(TKyvPitch value)
{
    if (value == pitch_)
        return;
    pitch_ = value;
    Changed();
}

void TKyvFontOptions::FillFontList(QList<TKyvFontEntry>& list) const
{
    list.clear();
    const QFontDatabase::WritingSystem system = writingSystemFor(charset_);
    const QStringList families = QFontDatabase::families(system);
    // Printing renders with the same installed families, so the printer knows no fonts of its own
    // and a list of both devices holds each family once.
    const int passes = device_ == fdBoth ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (const QString& family : families) {
            const QString name = plainFamilyName(family);
            if (QFontDatabase::isPrivateFamily(family) || containsName(list, name))
                continue;
            const bool symbol = charset_ == fcsSYMBOL || isSymbolFamily(family);
            if (symbol && excludeSymbolFonts_)
                continue;
            if (filterFamilies_) {
                const int klass = familyClass(family);
                if (klass != 0 && !(families_ & TKyvFamily(klass)))
                    continue;
            }
            if (pitch_ != fpAny) {
                const int pitchBit = QFontDatabase::isFixedPitch(family) ? 0 : 1;
                if (pitchBit != static_cast<int>(pitch_))
                    continue;
            }
            list.append({name, fontType(family) | (symbol ? 0 : kNotSymbolFont)});
        }
    }
    std::stable_sort(list.begin(), list.end(), [](const TKyvFontEntry& a, const TKyvFontEntry& b) {
        return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
    });
}

TKyvFontGlyphs::TKyvFontGlyphs()
{
    initComponentResources();
    trueType_.load(QStringLiteral(":/components/TTSYMBOL"), "PNG");
    raster_.load(QStringLiteral(":/components/RASTERSYMBOL"), "PNG");
    device_.load(QStringLiteral(":/components/DEVICESYMBOL"), "PNG");
}

const QPixmap* TKyvFontGlyphs::GlyphFor(int kind, TKyvGlyphTypes glyphs) const
{
    if ((kind & TRUETYPE_FONTTYPE) && (glyphs & gtTrueType))
        return &trueType_;
    if ((kind & RASTER_FONTTYPE) && (glyphs & gtRaster))
        return &raster_;
    if ((kind & DEVICE_FONTTYPE) && (glyphs & gtDevice))
        return &device_;
    return nullptr;
}
