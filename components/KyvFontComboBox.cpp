/*
 * A drop-down that lists the families TKyvFontOptions::FillFontList supplies, keeping each
 * family's kind word as item data, and paints both the open list (through FontItemDelegate) and
 * the closed box (through paintEvent) with the one DrawItem. Any change of the options calls
 * FontOptionsChanged, which refills the list and selects the remembered name again. Nothing is
 * filled until created_ is set at the end of the constructor. A change of the widget's font
 * resizes the rows and refills.
 */
#include "components/KyvFontComboBox.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {

// addItem and insertItem store their user data under Qt::UserRole, so ItemKind reads the kind word
// only while this stays that role.
constexpr int kKindRole = Qt::UserRole;

class FontItemDelegate : public QStyledItemDelegate {
public:
    explicit FontItemDelegate(TKyvFontComboBox* box) : QStyledItemDelegate(box), box_(box) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // DrawItem sets the font and pen on the painter it is given, so the view's painter is
        // saved and restored around it.
        painter->save();
        box_->DrawItem(*painter, index.row(), option.rect, option.state & QStyle::State_Selected);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Widened by the indent because DrawItem starts the text that far right; every row takes
        // the same height.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width() + box_->TextIndent(),
                     box_->ItemHeight());
    }

private:
    TKyvFontComboBox* box_;
};

} // namespace

TKyvFontComboBox::TKyvFontComboBox(QWidget* owner)
    : QComboBox(owner), fontOptions_(std::make_unique<TKyvFontOptions>()),
      glyphBitmaps_(std::make_unique<TKyvFontGlyphs>())
{
    // Any option change rebuilds the list.
    fontOptions_->OnChange = [this] { FontOptionsChanged(); };
    // Assumes glyphs are shown, as the defaults do: a margin on each side of the glyph, so a
    // 12-pixel glyph gives 16.
    textIndent_ = 2 * kMargin + glyphBitmaps_->GlyphSize().width();
    setEditable(false);
    setItemDelegate(new FontItemDelegate(this));
    // Set only now, so the first fill happens after the delegate and indent are in place.
    created_ = true;
    ResetItemHeight();
}

TKyvFontComboBox::~TKyvFontComboBox() = default;

QString TKyvFontComboBox::FontName() const
{
    // Gives an empty name when nothing is selected or the list is empty.
    return currentIndex() >= 0 ? itemText(currentIndex()) : QString();
}

int TKyvFontComboBox::ItemKind(int index) const
{
    return itemData(index, kKindRole).toInt();
}

int TKyvFontComboBox::AddStandIn(const QString& name)
{
    // Kept in name order with the rest; no glyph, since no installed font of any kind carries the name.
    int row = 0;
    // Stops at the first item not below the name without regard to case, the order FillFontList
    // sorts by; "Courier" in "Arial", "Verdana" lands at row 1.
    while (row < count() && itemText(row).compare(name, Qt::CaseInsensitive) < 0)
        ++row;
    // No font type bits, so GlyphFor finds no glyph; kNotSymbolFont lets it be drawn under its own
    // name's face even while symbol fonts are hidden.
    insertItem(row, name, kNotSymbolFont);
    return row;
}

void TKyvFontComboBox::SetFontName(const QString& value)
{
    if (value == FontName())
        return;
    int row = findText(value, Qt::MatchFixedString);
    if (row < 0 && IsUsableFontName(value) && !QFontDatabase::hasFamily(value))
        row = AddStandIn(value);
    if (row >= 0)
        setCurrentIndex(row);
}

void TKyvFontComboBox::SetGlyphs(TKyvGlyphTypes value)
{
    if (value == glyphs_)
        return;
    glyphs_ = value;
    showGlyphs_ = value != TKyvGlyphTypes();
    // Without glyphs the text starts one margin in; with them, after margin, glyph and margin.
    textIndent_ = kMargin;
    if (showGlyphs_)
        textIndent_ += glyphBitmaps_->GlyphSize().width() + kMargin;
    update();
    // Both the closed box and the open list's viewport repaint.
    view()->viewport()->update();
}

void TKyvFontComboBox::SetHideSymbolFonts(bool value)
{
    if (value == hideSymbolFonts_)
        return;
    hideSymbolFonts_ = value;
    // The setting only changes drawing while items are drawn in their own face.
    if (useFont_) {
        update();
        view()->viewport()->update();
    }
}

void TKyvFontComboBox::SetUseFont(bool value)
{
    if (value == useFont_)
        return;
    useFont_ = value;
    update();
    view()->viewport()->update();
}

void TKyvFontComboBox::ResetItemHeight()
{
    const QFontMetrics metrics(font());
    const int textHeight = metrics.height() + metrics.leading();
    // The taller of a text line and a glyph, plus a margin above and below: text 16 and glyph 12
    // give 20.
    itemHeight_ = std::max(textHeight, glyphBitmaps_->GlyphSize().height()) + 2 * kMargin;
    FontOptionsChanged();
}

void TKyvFontComboBox::FontOptionsChanged()
{
    if (!created_)
        return;
    // Read before clear(), which drops the selection.
    const QString remembered = FontName();
    QList<TKyvFontEntry> fonts;
    fontOptions_->FillFontList(fonts);
    // No selection signal is sent while the list is torn down and rebuilt, nor for the reselection
    // below.
    const QSignalBlocker quiet(this);
    clear();
    for (const TKyvFontEntry& entry : fonts)
        addItem(entry.Name, entry.Kind);
    // Adding to an empty box selects the first item; clearing that keeps the box unselected when
    // the old name is empty or cannot be found.
    setCurrentIndex(-1);
    if (!remembered.isEmpty())
        SetFontName(remembered);
}

void TKyvFontComboBox::changeEvent(QEvent* event)
{
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        ResetItemHeight();
}

void TKyvFontComboBox::DrawItem(QPainter& painter, int index, const QRect& rect, bool selected) const
{
    painter.fillRect(rect, palette().brush(selected ? QPalette::Highlight : QPalette::Base));
    const int kind = ItemKind(index);
    if (showGlyphs_) {
        if (const QPixmap* glyph = glyphBitmaps_->GlyphFor(kind, glyphs_))
            painter.drawPixmap(rect.left() + kMargin, rect.top() + (rect.height() - glyph->height()) / 2, *glyph);
    }
    QFont face = font();
    // Symbol families lack kNotSymbolFont, so while they are hidden they are drawn in the box's
    // own font.
    if (useFont_ && (!hideSymbolFonts_ || (kind & kNotSymbolFont)))
        face.setFamilies({itemText(index)});
    painter.setFont(face);
    painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    // Clamped at zero so a rectangle narrower than the indent gives no negative width.
    const QRect textRect(rect.left() + textIndent_, rect.top(), std::max(0, rect.width() - textIndent_),
                         rect.height());
    const int alignment = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    painter.drawText(textRect, alignment | Qt::AlignVCenter | Qt::TextSingleLine, itemText(index));
}

void TKyvFontComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Text and icon are cleared so the style draws only the frame and arrow; DrawItem draws the
    // selected item over the edit field.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0)
        return;
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The field shows the highlight only while the box has focus.
    DrawItem(painter, currentIndex(), field, hasFocus());
}
