#include "components/Kyv3DLabel.h"

#include <algorithm>
#include <iterator>

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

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

} // namespace

TKyvCustom3DLabel::TKyvCustom3DLabel(QWidget* owner) : QWidget(owner)
{
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    resize(65, 17);
}

void TKyvCustom3DLabel::SetCaption(const QString& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    UpdateAccelerator();
    TextChanged();
}

void TKyvCustom3DLabel::SetAlignment(TAlignment value)
{
    if (value == m_alignment)
        return;
    m_alignment = value;
    update();
}

void TKyvCustom3DLabel::SetAutoSize(bool value)
{
    if (value == m_autoSize)
        return;
    m_autoSize = value;
    AdjustBounds();
}

void TKyvCustom3DLabel::SetLayout(TTextLayout value)
{
    if (value == m_layout)
        return;
    m_layout = value;
    update();
    AdjustBounds();
}

void TKyvCustom3DLabel::SetWordWrap(bool value)
{
    if (value == m_wordWrap)
        return;
    m_wordWrap = value;
    update();
    AdjustBounds();
}

void TKyvCustom3DLabel::SetShowAccelChar(bool value)
{
    if (value == m_showAccelChar)
        return;
    m_showAccelChar = value;
    UpdateAccelerator();
    update();
}

void TKyvCustom3DLabel::SetFocusControl(QWidget* value)
{
    // A QPointer forgets the control when it is destroyed, which is the removal notice.
    m_focusControl = value;
    UpdateAccelerator();
}

void TKyvCustom3DLabel::SetTransparent(bool value)
{
    if (value == m_transparent)
        return;
    m_transparent = value;
    setAttribute(Qt::WA_OpaquePaintEvent, !value);
    update();
}

void TKyvCustom3DLabel::SetColor(platform::TColor value)
{
    if (value == m_color)
        return;
    m_color = value;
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
    if (value == m_fontColor)
        return;
    m_fontColor = value;
    update();
}

void TKyvCustom3DLabel::SetDepthColor(platform::TColor value)
{
    if (value == m_depthColor)
        return;
    m_depthColor = value;
    update();
}

void TKyvCustom3DLabel::SetDepthSize(int value)
{
    value = std::clamp(value, -kMaxDepthSize, kMaxDepthSize);
    if (value == m_depthSize)
        return;
    m_depthSize = value;
    update();
    AdjustBounds();
}

void TKyvCustom3DLabel::SetDepthDir(TKyv3DDirection value)
{
    if (value == m_depthDir)
        return;
    m_depthDir = value;
    update();
    AdjustBounds();
}

void TKyvCustom3DLabel::SetDepthType(TKyv3DType value)
{
    if (value == m_depthType)
        return;
    m_depthType = value;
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
    if (m_acceleratorId != 0) {
        releaseShortcut(m_acceleratorId);
        m_acceleratorId = 0;
    }
    if (!m_focusControl || !m_showAccelChar)
        return;
    const QKeySequence accelerator = QKeySequence::mnemonic(GetLabelText());
    if (!accelerator.isEmpty())
        m_acceleratorId = grabShortcut(accelerator);
}

unsigned TKyvCustom3DLabel::AlignmentFlag() const
{
    switch (m_alignment) {
    case taRightJustify: return DT_RIGHT;
    case taCenter: return DT_CENTER;
    default: return DT_LEFT;
    }
}

bool TKyvCustom3DLabel::event(QEvent* event)
{
    if (event->type() == QEvent::Shortcut) {
        auto* shortcut = static_cast<QShortcutEvent*>(event);
        if (shortcut->shortcutId() == m_acceleratorId && m_acceleratorId != 0) {
            QWidget* control = m_focusControl;
            if (control && isEnabled() && m_showAccelChar && control->isEnabled() && control->isVisible()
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
    m_pressed = event->button() == Qt::LeftButton;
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
    const bool clicked = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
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
    m_canvas = &painter;
    if (!m_transparent)
        painter.fillRect(rect(), platform::toQColor(m_color));
    const unsigned flags = DT_EXPANDTABS | (m_wordWrap ? DT_WORDBREAK : 0u) | AlignmentFlag();
    QRect drawRect = rect();
    if (m_layout != tlTop) {
        QRect measured = drawRect;
        DoDrawText(measured, flags | DT_CALCRECT);
        const int room = height() - bottomEdge(measured);
        drawRect.translate(0, m_layout == tlBottom ? room : room >> 1);
    }
    DoDrawText(drawRect, flags);
    m_canvas = nullptr;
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

    if (flags & DT_CALCRECT) {
        // Measured from the rectangle's top left corner, as the system measures a label.
        const int wrapWidth = (flags & DT_WORDBREAK) ? std::max(rect.width(), 1) : kUnboundedExtent;
        const int measureFlags = (qtFlags & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft;
        const QRect bounds = QFontMetrics(font()).boundingRect(QRect(0, 0, wrapWidth, kUnboundedExtent),
                                                              measureFlags, text);
        return QRect(rect.topLeft(), QSize(bounds.width(), bounds.height()));
    }
    if (m_canvas) {
        m_canvas->setFont(font());
        m_canvas->setPen(color);
        m_canvas->drawText(rect, qtFlags, text);
    }
    return rect;
}

void TKyvCustom3DLabel::DoDrawText(QRect& rect, unsigned flags)
{
    QString text = GetLabelText();
    if ((flags & DT_CALCRECT) && (text.isEmpty() || (m_showAccelChar && text == QLatin1String("&"))))
        text += QLatin1Char(' ');
    if (!m_showAccelChar)
        flags |= DT_NOPREFIX;
    // Right-to-left reading mirrors the side a label's text clings to; centred text stays centred.
    if (layoutDirection() == Qt::RightToLeft && !(flags & DT_CENTER))
        flags = (flags & DT_RIGHT) ? (flags & ~DT_RIGHT) : (flags | DT_RIGHT);

    if (!isEnabled() && m_depthSize == 0) {
        // Engraved look of a disabled plain label.
        DrawOrMeasure(text, rect.translated(1, 1), flags, platform::toQColor(platform::clBtnHighlight));
        rect = DrawOrMeasure(text, rect, flags, platform::toQColor(platform::clBtnShadow));
        return;
    }

    // An unknown direction (a bad settings value) draws no depth at all.
    const bool hasDirection = knownDirection(m_depthDir);
    const int depth = hasDirection ? m_depthSize : 0;
    if (hasDirection && makesRoomLeft(m_depthDir))
        rect.setLeft(rect.left() + depth);
    if (hasDirection && makesRoomTop(m_depthDir))
        rect.setTop(rect.top() + depth);
    QRect first = rect;

    if (depth >= 1) {
        const DepthStep unit = kDepthSteps[m_depthDir];
        const int step = m_depthType == dtBlock ? 1 : depth;
        const QColor depthColor = platform::toQColor(m_depthColor);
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

    const QColor faceColor = platform::toQColor(isEnabled() ? m_fontColor : platform::clBtnShadow);
    rect = DrawOrMeasure(text, rect, flags, faceColor);
    if (depth != 0)
        rect = rect.united(first);
}

void TKyvCustom3DLabel::AdjustBounds()
{
    if (!m_autoSize)
        return;
    QRect r = rect();
    DoDrawText(r, DT_EXPANDTABS | DT_CALCRECT | (m_wordWrap ? DT_WORDBREAK : 0u));
    TAlignment alignment = m_alignment;
    if (layoutDirection() == Qt::RightToLeft && alignment != taCenter)
        alignment = alignment == taLeftJustify ? taRightJustify : taLeftJustify;
    int x = geometry().x();
    if (alignment != taLeftJustify)
        x += width() - rightEdge(r);
    setGeometry(x, geometry().y(), rightEdge(r), bottomEdge(r));
}
