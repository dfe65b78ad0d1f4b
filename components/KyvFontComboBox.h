#pragma once
#include <memory>

#include <QComboBox>

#include "components/KyvFontCommon.h"

// A drop-down list of the installed font families, sorted by name, each drawn with a glyph of its kind
// and, with UseFont, in its own face. FontOptions decides which families are listed.
class TKyvFontComboBox : public QComboBox {
    Q_OBJECT

public:
    // Space around the glyph, in pixels.
    static constexpr int kMargin = 2;

    explicit TKyvFontComboBox(QWidget* owner = nullptr);
    ~TKyvFontComboBox() override;

    TKyvFontOptions& FontOptions() { return *fontOptions_; }
    const TKyvFontOptions& FontOptions() const { return *fontOptions_; }

    // The selected family; a family that is not installed stays listed and selected under its own name,
    // drawn with the family fontconfig puts in its place.
    QString FontName() const;
    void SetFontName(const QString& value);

    TKyvGlyphTypes Glyphs() const { return glyphs_; }
    void SetGlyphs(TKyvGlyphTypes value);
    bool HideSymbolFonts() const { return hideSymbolFonts_; }
    void SetHideSymbolFonts(bool value);
    bool UseFont() const { return useFont_; }
    void SetUseFont(bool value);

    int TextIndent() const { return textIndent_; }
    int ItemHeight() const { return itemHeight_; }
    // The kind word of an item.
    int ItemKind(int index) const;

    // Draws item index into rect, as the list and the box show it.
    void DrawItem(QPainter& painter, int index, const QRect& rect, bool selected) const;

    // Sizes the items to the font and the glyphs, then fills the list again.
    void ResetItemHeight();
    // Called by a form once it has set the box up.
    void Loaded() { ResetItemHeight(); }
    void FontOptionsChanged();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int AddStandIn(const QString& name);

    std::unique_ptr<TKyvFontOptions> fontOptions_;
    std::unique_ptr<TKyvFontGlyphs> glyphBitmaps_;
    TKyvGlyphTypes glyphs_ = kAllGlyphTypes;
    bool hideSymbolFonts_ = true;
    bool useFont_ = false;
    bool showGlyphs_ = true;
    int textIndent_ = 0;
    int itemHeight_ = 0;
    bool created_ = false;
};
