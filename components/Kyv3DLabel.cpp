#include "components/Kyv3DLabel.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <QTextLayout>

#include "components/KyvFontCommon.h"

namespace {

struct DepthStep {
    int dx;
    int dy;
};

constexpr DepthStep kDepthSteps[] = {
    {-1, -1}, {-1, +1}, {+1, +1}, {+1, -1}, {-1, 0}, {0, -1}, {+1, 0}, {0, +1},
};

bool knownDirection(TKyv3DDirection dir)
{
    return static_cast<int>(dir) >= 0 && static_cast<int>(dir) < static_cast<int>(std::size(kDepthSteps));
}

bool makesRoomLeft(TKyv3DDirection dir) { return dir == dirLeftTop || dir == dirLeft || dir == dirLeftBottom; }
bool makesRoomTop(TKyv3DDirection dir) { return dir == dirLeftTop || dir == dirTop || dir == dirRightTop; }

int rightEdge(const QRect& r) { return r.x() + r.width(); }
int bottomEdge(const QRect& r) { return r.y() + r.height(); }

// Large enough for any single line; the text itself decides the measured width.
constexpr int kUnboundedExtent = 1 << 20;

// The text as the painter lays it out: an accelerator's '&' goes, a line feed ends a line, a carriage
// return is a blank; each character remembers where it starts in the text (at its '&', if it has one).
struct ShownText {
    QString text;
    std::vector<int> starts;
};

ShownText Shown(const QString& text, bool accelerators)
{
    ShownText shown;
    for (int i = 0; i < text.size(); ++i) {
        const int start = i;
        if (accelerators && text[i] == QLatin1Char('&') && ++i == text.size())
            break;
        QChar c = text[i];
        if (c == QLatin1Char('\n'))
            c = QChar::LineSeparator;
        else if (c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
        shown.text += c;
        shown.starts.push_back(start);
    }
    return shown;
}

// The text laid out in lines of `width`: where each line ends in the shown text, and whether a line runs
// past the width (a word wider than the line, in a wrap that breaks between words only).
struct LaidOut {
    std::vector<int> lineEnds;
    bool overflows = false;
};

LaidOut LayOut(const QString& shown, const QFont& font, int width, QTextOption::WrapMode wrap)
{
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(wrap);
    layout.setTextOption(option);
    LaidOut laidOut;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        laidOut.overflows = laidOut.overflows || line.naturalTextWidth() > width;
        laidOut.lineEnds.push_back(line.textStart() + line.textLength());
    }
    layout.endLayout();
    return laidOut;
}

// The text with a line break wherever a word wider than `width` is to be broken: where it reaches the
// edge, as the system's word break does. A text whose words all fit comes back as it is, for the word wrap
// to break between its words.
QString BreakOverlongWords(const QString& text, const QFont& font, int width, bool accelerators)
{
    const ShownText shown = Shown(text, accelerators);
    if (!LayOut(shown.text, font, width, QTextOption::WordWrap).overflows)
        return text;
    QString broken;
    int from = 0;
    for (const int end : LayOut(shown.text, font, width, QTextOption::WrapAtWordBoundaryOrAnywhere).lineEnds) {
        if (end >= static_cast<int>(shown.starts.size()) || shown.text[end - 1] == QChar::LineSeparator)
            continue;
        // Blanks at a break stay at the end of the line before it, where the word wrap leaves them too.
        const int cut = shown.starts[static_cast<std::size_t>(end)];
        broken += text.mid(from, cut - from) + QLatin1Char('\n');
        from = cut;
    }
    return broken + text.mid(from);
}

} // namespace

TKyvCustom3DLabel::TKyvCustom3DLabel(QWidget* owner) : QWidget(owner)
{
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    resize(65, 17);
}

void TKyvCustom3DLabel::SetCaption(const QString& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    UpdateAccelerator();
    TextChanged();
}

void TKyvCustom3DLabel::SetAlignment(TAlignment value)
{
    if (value == alignment_)
        return;
    alignment_ = value;
    update();
}

void TKyvCustom3DLabel::SetAutoSize(bool value)
{
    if (value == autoSize_)
        return;
    autoSize_ = value;
    AdjustBounds();
}

void TKyvCustom3DLabel::SetLayout(TTextLayout value)
{
    if (value == layout_)
        return;
    layout_ = value;
    update();
    AdjustBounds();
}

void TKyvCustom3DLabel::SetWordWrap(bool value)
{
    if (value == wordWrap_)
        return;
    wordWrap_ = value;
    update();
    AdjustBounds();
}

void TKyvCustom3DLabel::SetShowAccelChar(bool value)
{
    if (value == showAccelChar_)
        return;
    showAccelChar_ = value;
    UpdateAccelerator();
    update();
}

void TKyvCustom3DLabel::SetFocusControl(QWidget* value)
{
    // A QPointer forgets the control when it is destroyed, which is the removal notice.
    focusControl_ = value;
    UpdateAccelerator();
}

void TKyvCustom3DLabel::SetTransparent(bool value)
{
    if (value == transparent_)
        return;
    transparent_ = value;
    setAttribute(Qt::WA_OpaquePaintEvent, !value);
    update();
}

void TKyvCustom3DLabel::SetColor(platform::TColor value)
{
    if (value == color_)
        return;
    color_ = value;
    update();
}

void TKyvCustom3DLabel::SetFont(const QFont& value)
{
    QFont usable = value;
    if (!IsUsableFontName(value.family()))
        usable.setFamilies({QApplication::font().family()});
    setFont(usable);
}

void TKyvCustom3DLabel::SetFontColor(platform::TColor value)
{
    if (value == fontColor_)
        return;
    fontColor_ = value;
    update();
}

void TKyvCustom3DLabel::SetDepthColor(platform::TColor value)
{
    if (value == depthColor_)
        return;
    depthColor_ = value;
    update();
}

void TKyvCustom3DLabel::SetDepthSize(int value)
{
    value = std::clamp(value, -kMaxDepthSize, kMaxDepthSize);
    if (value == depthSize_)
        return;
    depthSize_ = value;
    update();
    AdjustBounds();
}

void TKyvCustom3DLabel::SetDepthDir(TKyv3DDirection value)
{
    if (value == depthDir_)
        return;
    depthDir_ = value;
    update();
    AdjustBounds();
}

void TKyvCustom3DLabel::SetDepthType(TKyv3DType value)
{
    if (value == depthType_)
        return;
    depthType_ = value;
    update();
}

void TKyvCustom3DLabel::Loaded() { AdjustBounds(); }

void TKyvCustom3DLabel::TextChanged()
{
    update();
    AdjustBounds();
}

void TKyvCustom3DLabel::UpdateAccelerator()
{
    if (acceleratorId_ != 0) {
        releaseShortcut(acceleratorId_);
        acceleratorId_ = 0;
    }
    if (!focusControl_ || !showAccelChar_)
        return;
    const QKeySequence accelerator = QKeySequence::mnemonic(GetLabelText());
    if (!accelerator.isEmpty())
        acceleratorId_ = grabShortcut(accelerator);
}

unsigned TKyvCustom3DLabel::AlignmentFlag() const
{
    switch (alignment_) {
    case taRightJustify: return DT_RIGHT;
    case taCenter: return DT_CENTER;
    default: return DT_LEFT;
    }
}

bool TKyvCustom3DLabel::event(QEvent* event)
{
    if (event->type() == QEvent::Shortcut) {
        auto* shortcut = static_cast<QShortcutEvent*>(event);
        if (shortcut->shortcutId() == acceleratorId_ && acceleratorId_ != 0) {
            QWidget* control = focusControl_;
            if (control && isEnabled() && showAccelChar_ && control->isEnabled() && control->isVisible()
                && control->focusPolicy() != Qt::NoFocus)
                control->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
    }
    return QWidget::event(event);
}

template <typename Signal>
bool TKyvCustom3DLabel::Heard(Signal signal) const
{
    return isSignalConnected(QMetaMethod::fromSignal(signal));
}

void TKyvCustom3DLabel::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    const bool heard = Heard(&TKyvCustom3DLabel::OnMouseDown) || Heard(&TKyvCustom3DLabel::OnClick);
    emit OnMouseDown(event);
    event->setAccepted(heard);
}

void TKyvCustom3DLabel::mouseMoveEvent(QMouseEvent* event)
{
    const bool heard = Heard(&TKyvCustom3DLabel::OnMouseMove);
    emit OnMouseMove(event);
    event->setAccepted(heard);
}

void TKyvCustom3DLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool clicked = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    const bool heard = Heard(&TKyvCustom3DLabel::OnMouseUp) || Heard(&TKyvCustom3DLabel::OnClick);
    emit OnMouseUp(event);
    if (clicked)
        emit OnClick();
    event->setAccepted(heard);
}

void TKyvCustom3DLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    const bool heard = Heard(&TKyvCustom3DLabel::OnDblClick);
    emit OnDblClick();
    event->setAccepted(heard);
}

void TKyvCustom3DLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        TextChanged();
    else if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

void TKyvCustom3DLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    canvas_ = &painter;
    if (!transparent_)
        painter.fillRect(rect(), platform::toQColor(color_));
    const unsigned flags = DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0u) | AlignmentFlag();
    QRect drawRect = rect();
    if (layout_ != tlTop) {
        QRect measured = drawRect;
        DoDrawText(measured, flags | DT_CALCRECT);
        const int room = height() - bottomEdge(measured);
        drawRect.translate(0, layout_ == tlBottom ? room : room >> 1);
    }
    DoDrawText(drawRect, flags);
    canvas_ = nullptr;
}

QRect TKyvCustom3DLabel::DrawOrMeasure(const QString& text, const QRect& rect, unsigned flags, const QColor& color)
{
    // The side was already chosen for the reading direction, so the painter must not mirror it again.
    int qtFlags = Qt::AlignTop | Qt::AlignAbsolute;
    if (flags & DT_CENTER)
        qtFlags |= Qt::AlignHCenter;
    else if (flags & DT_RIGHT)
        qtFlags |= Qt::AlignRight;
    else
        qtFlags |= Qt::AlignLeft;
    if (flags & DT_EXPANDTABS)
        qtFlags |= Qt::TextExpandTabs;
    if (flags & DT_WORDBREAK)
        qtFlags |= Qt::TextWordWrap;
    if (!(flags & DT_NOPREFIX))
        qtFlags |= Qt::TextShowMnemonic;

    const int wrapWidth = (flags & DT_WORDBREAK) ? std::max(rect.width(), 1) : kUnboundedExtent;
    const QString lines = (flags & DT_WORDBREAK) ? BreakOverlongWords(text, font(), wrapWidth, !(flags & DT_NOPREFIX))
                                                 : text;
    if (flags & DT_CALCRECT) {
        // Measured from the rectangle's top left corner, as the system measures a label.
        const int measureFlags = (qtFlags & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft;
        const QRect bounds = QFontMetrics(font()).boundingRect(QRect(0, 0, wrapWidth, kUnboundedExtent),
                                                              measureFlags, lines);
        return QRect(rect.topLeft(), QSize(bounds.width(), bounds.height()));
    }
    if (canvas_) {
        canvas_->setFont(font());
        canvas_->setPen(color);
        canvas_->drawText(rect, qtFlags, lines);
    }
    return rect;
}

void TKyvCustom3DLabel::DoDrawText(QRect& rect, unsigned flags)
{
    QString text = GetLabelText();
    if ((flags & DT_CALCRECT) && (text.isEmpty() || (showAccelChar_ && text == QLatin1String("&"))))
        text += QLatin1Char(' ');
    if (!showAccelChar_)
        flags |= DT_NOPREFIX;
    // Right-to-left reading mirrors the side a label's text clings to; centred text stays centred.
    if (layoutDirection() == Qt::RightToLeft && !(flags & DT_CENTER))
        flags = (flags & DT_RIGHT) ? (flags & ~DT_RIGHT) : (flags | DT_RIGHT);

    if (!isEnabled() && depthSize_ == 0) {
        // Engraved look of a disabled plain label.
        DrawOrMeasure(text, rect.translated(1, 1), flags, platform::toQColor(platform::clBtnHighlight));
        rect = DrawOrMeasure(text, rect, flags, platform::toQColor(platform::clBtnShadow));
        return;
    }

    // An unknown direction (a bad settings value) draws no depth at all.
    const bool hasDirection = knownDirection(depthDir_);
    const int depth = hasDirection ? depthSize_ : 0;
    if (hasDirection && makesRoomLeft(depthDir_))
        rect.setLeft(rect.left() + depth);
    if (hasDirection && makesRoomTop(depthDir_))
        rect.setTop(rect.top() + depth);
    QRect first = rect;

    if (depth >= 1) {
        const DepthStep unit = kDepthSteps[depthDir_];
        const int step = depthType_ == dtBlock ? 1 : depth;
        const QColor depthColor = platform::toQColor(depthColor_);
        QRect r = first.translated(unit.dx * depth, unit.dy * depth);
        bool firstCopy = true;
        for (int counter = depth - 1; counter >= 0; counter -= step) {
            r = DrawOrMeasure(text, r, flags, depthColor);
            if (firstCopy) {
                first = r;
                firstCopy = false;
            }
            r.translate(-unit.dx, -unit.dy);
        }
    }

    const QColor faceColor = platform::toQColor(isEnabled() ? fontColor_ : platform::clBtnShadow);
    rect = DrawOrMeasure(text, rect, flags, faceColor);
    if (depth != 0)
        rect = rect.united(first);
}

void TKyvCustom3DLabel::AdjustBounds()
{
    if (!autoSize_)
        return;
    QRect r = rect();
    DoDrawText(r, DT_EXPANDTABS | DT_CALCRECT | (wordWrap_ ? DT_WORDBREAK : 0u));
    TAlignment alignment = alignment_;
    if (layoutDirection() == Qt::RightToLeft && alignment != taCenter)
        alignment = alignment == taLeftJustify ? taRightJustify : taLeftJustify;
    int x = geometry().x();
    if (alignment != taLeftJustify)
        x += width() - rightEdge(r);
    setGeometry(x, geometry().y(), rightEdge(r), bottomEdge(r));
}
