#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include "components/KyvFontComboBox.h"

namespace {

QStringList namesOf(const TKyvFontComboBox& box)
{
    QStringList names;
    for (int i = 0; i < box.count(); ++i)
        names.append(box.itemText(i));
    return names;
}

} // namespace

TEST(FontComboBox, ListsInstalledFamiliesOnceInNameOrder)
{
    TKyvFontComboBox box;
    const QStringList names = namesOf(box);
    ASSERT_TRUE(names.contains("DejaVu Sans"));
    EXPECT_EQ(box.ItemKind(names.indexOf("DejaVu Sans")), TRUETYPE_FONTTYPE | kNotSymbolFont);
    for (int i = 1; i < names.size(); ++i)
        EXPECT_LT(names[i - 1].compare(names[i], Qt::CaseInsensitive), 0) << names[i].toStdString();
    for (const QString& name : names)
        EXPECT_FALSE(name.endsWith(']')) << "listed without its foundry: " << name.toStdString();
    EXPECT_EQ(box.FontName(), QString()) << "nothing selected at first";

    box.FontOptions().SetDevice(fdBoth);
    EXPECT_EQ(namesOf(box), names) << "screen and printer know the same families";
}

TEST(FontComboBox, FontNameSelectsKeepsAndStandsIn)
{
    TKyvFontComboBox box;
    box.SetFontName("dejavu sans");
    EXPECT_EQ(box.FontName(), "DejaVu Sans");
    const int listed = box.count();

    for (const QString& bad : {QString(), QStringLiteral("   "), QStringLiteral("bad\nname"), QString(300, 'x')}) {
        box.SetFontName(bad);
        EXPECT_EQ(box.FontName(), "DejaVu Sans");
    }
    EXPECT_EQ(box.count(), listed);

    if (QFontDatabase::hasFamily("Arial"))
        GTEST_SKIP() << "Arial is installed here";
    box.SetFontName("Arial");
    EXPECT_EQ(box.FontName(), "Arial") << "a stored family that is missing keeps its name";
    EXPECT_EQ(box.count(), listed + 1);
    EXPECT_FALSE(QFontInfo(QFont("Arial")).family().isEmpty());
    box.FontOptions().SetCharset(fcsANSI);
    EXPECT_EQ(box.FontName(), "Arial") << "and survives a refill";
}

TEST(FontComboBox, OptionsFilterAndKeepTheSelection)
{
    TKyvFontComboBox box;
    box.SetFontName("DejaVu Sans Mono");

    box.FontOptions().SetPitch(fpFixed);
    EXPECT_TRUE(namesOf(box).contains("DejaVu Sans Mono"));
    EXPECT_FALSE(namesOf(box).contains("DejaVu Sans"));
    EXPECT_EQ(box.FontName(), "DejaVu Sans Mono");

    box.FontOptions().SetPitch(fpVariable);
    EXPECT_FALSE(namesOf(box).contains("DejaVu Sans Mono"));
    EXPECT_TRUE(namesOf(box).contains("DejaVu Sans"));
    EXPECT_EQ(box.FontName(), QString()) << "a family no longer listed is no longer selected";

    box.FontOptions().SetPitch(fpAny);
    box.FontOptions().SetFamilies(ffRoman);
    EXPECT_TRUE(namesOf(box).contains("DejaVu Sans")) << "families only count while filtering";
    box.FontOptions().SetFilterFamilies(true);
    EXPECT_TRUE(namesOf(box).contains("DejaVu Serif"));
    EXPECT_FALSE(namesOf(box).contains("DejaVu Sans"));

    box.FontOptions().SetFilterFamilies(false);
    box.FontOptions().SetExcludeSymbolFonts(true);
    for (int i = 0; i < box.count(); ++i)
        EXPECT_TRUE(box.ItemKind(i) & kNotSymbolFont) << box.itemText(i).toStdString();
    box.FontOptions().SetCharset(fcsSYMBOL);
    EXPECT_EQ(box.count(), 0) << "every font of the symbol set is a symbol font";
}

TEST(FontComboBox, OptionsCallTheirHandlerOnRealChanges)
{
    TKyvFontOptions options;
    int changes = 0;
    options.OnChange = [&] { ++changes; };
    options.SetPitch(fpAny);
    options.SetFamilies(ffSwiss);
    EXPECT_EQ(changes, 0);
    options.SetFilterFamilies(true);
    options.SetFamilies(ffSwiss | ffModern);
    options.SetCharset(fcsGREEK);
    options.SetDevice(fdPrinter);
    options.SetExcludeSymbolFonts(true);
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(CharsetValue(fcsGREEK), 161);
    EXPECT_EQ(CharsetValue(TKyvFontCharSet(99)), 1);
}

TEST(FontComboBox, GlyphsIndentAndItemHeight)
{
    TKyvFontGlyphs glyphs;
    for (int kind : {TRUETYPE_FONTTYPE, RASTER_FONTTYPE, DEVICE_FONTTYPE}) {
        const QPixmap* glyph = glyphs.GlyphFor(kind, kAllGlyphTypes);
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(glyph->size(), QSize(12, 12));
        EXPECT_EQ(glyphs.GlyphFor(kind, TKyvGlyphTypes()), nullptr);
    }
    EXPECT_EQ(glyphs.GlyphFor(TRUETYPE_FONTTYPE | RASTER_FONTTYPE, gtRaster), glyphs.GlyphFor(RASTER_FONTTYPE, gtRaster));

    TKyvFontComboBox box;
    box.SetFontName("DejaVu Sans");
    EXPECT_EQ(box.TextIndent(), 16);
    auto glyphColumns = [&box] {
        QImage image(200, box.ItemHeight(), QImage::Format_RGB32);
        QPainter painter(&image);
        box.DrawItem(painter, box.currentIndex(), image.rect(), false);
        painter.end();
        const QRgb back = image.pixel(0, 0);
        int marked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 2; x < 14; ++x)
                marked += image.pixel(x, y) != back;
        return marked;
    };
    EXPECT_GT(glyphColumns(), 0);
    box.SetGlyphs(TKyvGlyphTypes());
    EXPECT_EQ(box.TextIndent(), 2);
    box.SetGlyphs(gtRaster);
    EXPECT_EQ(box.TextIndent(), 16);
    EXPECT_EQ(glyphColumns(), 0) << "a TrueType family has no raster glyph";

    QFont large = box.font();
    large.setPixelSize(40);
    box.setFont(large);
    const QFontMetrics metrics(large);
    EXPECT_EQ(box.ItemHeight(), std::max(metrics.height() + metrics.leading(), 12) + 4);
    EXPECT_TRUE(namesOf(box).contains("DejaVu Sans"));
    EXPECT_EQ(box.FontName(), "DejaVu Sans");
}

TEST(FontComboBox, SymbolFontsAreDrawnInTheirFaceOnlyWhenAsked)
{
    TKyvFontComboBox box;
    int symbol = -1;
    for (int i = 0; i < box.count() && symbol < 0; ++i)
        if (!(box.ItemKind(i) & kNotSymbolFont))
            symbol = i;
    if (symbol < 0)
        GTEST_SKIP() << "no symbol font installed";
    const int letters = box.findText("DejaVu Serif");
    ASSERT_GE(letters, 0);
    auto draw = [&box](int index) {
        QImage image(300, box.ItemHeight(), QImage::Format_RGB32);
        QPainter painter(&image);
        box.DrawItem(painter, index, image.rect(), false);
        return image;
    };
    const QImage symbolPlain = draw(symbol);
    const QImage lettersPlain = draw(letters);
    box.SetUseFont(true);
    EXPECT_EQ(draw(symbol), symbolPlain) << "symbol fonts are hidden by default";
    EXPECT_NE(draw(letters), lettersPlain);
    box.SetHideSymbolFonts(false);
    EXPECT_NE(draw(symbol), symbolPlain);
}
