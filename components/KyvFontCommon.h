#pragma once
#include <functional>

#include <QFlags>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>

// Character sets a font list can be asked for, each standing for the system number of CharsetValue. The
// int underneath also carries a stored number that names none of them (CharsetValue gives it 1).
enum TKyvFontCharSet : int {
    fcsANSI, fcsDEFAULT, fcsSYMBOL, fcsSHIFTJIS, fcsHANGEUL, fcsHANGUL, fcsGB2312, fcsCHINESEBIG5, fcsOEM,
    fcsJOHAB, fcsHEBREW, fcsARABIC, fcsGREEK, fcsTURKISH, fcsVIETNAMESE, fcsTHAI, fcsEASTEUROPE, fcsRUSSIAN,
    fcsMAC, fcsBALTIC
};
int CharsetValue(TKyvFontCharSet charset);

enum TFontDialogDevice : int { fdScreen, fdPrinter, fdBoth };
enum TKyvPitch : int { fpFixed, fpVariable, fpAny };

enum TKyvFamily { ffRoman = 0x1, ffSwiss = 0x2, ffModern = 0x4, ffScript = 0x8, ffDecorative = 0x10 };
Q_DECLARE_FLAGS(TKyvFamilies, TKyvFamily)
Q_DECLARE_OPERATORS_FOR_FLAGS(TKyvFamilies)
constexpr TKyvFamilies kAllFamilies = TKyvFamilies(ffRoman | ffSwiss | ffModern | ffScript | ffDecorative);

enum TKyvGlyphType { gtTrueType = 0x1, gtRaster = 0x2, gtDevice = 0x4 };
Q_DECLARE_FLAGS(TKyvGlyphTypes, TKyvGlyphType)
Q_DECLARE_OPERATORS_FOR_FLAGS(TKyvGlyphTypes)
constexpr TKyvGlyphTypes kAllGlyphTypes = TKyvGlyphTypes(gtTrueType | gtRaster | gtDevice);

// Font kind word kept with each listed family: the font type bits, plus a bit for fonts that are not
// symbol fonts.
constexpr int RASTER_FONTTYPE = 1;
constexpr int DEVICE_FONTTYPE = 2;
constexpr int TRUETYPE_FONTTYPE = 4;
constexpr int kNotSymbolFont = 0x100;

// One listed family with its kind word.
struct TKyvFontEntry {
    QString Name;
    int Kind = 0;
};

// Whether a family name read from settings can name a font at all; anything else is drawn with the
// default family. A name that is usable but not installed is kept: fontconfig draws a substitute.
bool IsUsableFontName(const QString& name);

// The filter that decides which installed font families a font list shows. Every change of a setting
// calls OnChange (Families only while FilterFamilies is on).
class TKyvFontOptions {
public:
    std::function<void()> OnChange;

    TKyvFontCharSet Charset() const { return charset_; }
    void SetCharset(TKyvFontCharSet value);
    TFontDialogDevice Device() const { return device_; }
    void SetDevice(TFontDialogDevice value);
    bool ExcludeSymbolFonts() const { return excludeSymbolFonts_; }
    void SetExcludeSymbolFonts(bool value);
    TKyvFamilies Families() const { return families_; }
    void SetFamilies(TKyvFamilies value);
    bool FilterFamilies() const { return filterFamilies_; }
    void SetFilterFamilies(bool value);
    TKyvPitch Pitch() const { return pitch_; }
    void SetPitch(TKyvPitch value);

    // The families that pass the filter, each once, sorted by name without regard to case.
    void FillFontList(QList<TKyvFontEntry>& list) const;

private:
    void Changed();

    TKyvFontCharSet charset_ = fcsDEFAULT;
    TFontDialogDevice device_ = fdScreen;
    bool excludeSymbolFonts_ = false;
    TKyvFamilies families_ = kAllFamilies;
    bool filterFamilies_ = false;
    TKyvPitch pitch_ = fpAny;
};

// The three 12 x 12 pictures that tell a font's kind: "TTSYMBOL", "RASTERSYMBOL" and "DEVICESYMBOL".
class TKyvFontGlyphs {
public:
    TKyvFontGlyphs();

    // The glyph for a kind word among the kinds in glyphs, or nullptr for none.
    const QPixmap* GlyphFor(int kind, TKyvGlyphTypes glyphs) const;
    QSize GlyphSize() const { return trueType_.size(); }

private:
    QPixmap trueType_;
    QPixmap raster_;
    QPixmap device_;
};
