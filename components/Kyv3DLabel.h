#pragma once
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include "components/KyvAlignment.h"
#include "platform/TColor.h"

class QPainter;

// Direction in which the depth of a 3D label extends from its face; the ordinals are what settings store.
enum TKyv3DDirection : int {
    dirLeftTop, dirLeftBottom, dirRightBottom, dirRightTop, dirLeft, dirTop, dirRight, dirBottom
};

// One shadow copy at the full depth, or a solid block of copies.
enum TKyv3DType : int { dtShadow, dtBlock };

// Vertical layout of a label's text.
enum TTextLayout : int { tlTop, tlCenter, tlBottom };

// A label that draws its caption with a depth effect: copies of the text in a depth colour,
// offset from the face in one of eight directions. The caption is plain text; only an '&'
// accelerator is interpreted, and only while ShowAccelChar is on.
class TKyvCustom3DLabel : public QWidget {
    Q_OBJECT

public:
    // A depth size from a settings file is capped here, so a label never draws more copies than this.
    static constexpr int kMaxDepthSize = 256;

    explicit TKyvCustom3DLabel(QWidget* owner = nullptr);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    bool AutoSize() const { return autoSize_; }
    virtual void SetAutoSize(bool value);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool value);
    QWidget* FocusControl() const { return focusControl_; }
    void SetFocusControl(QWidget* value);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);

    // Background colour of an opaque label.
    platform::TColor Color() const { return color_; }
    void SetColor(platform::TColor value);
    // The face text's font and colour; a family name that cannot name a font falls back to the default family.
    QFont Font() const { return font(); }
    void SetFont(const QFont& value);
    platform::TColor FontColor() const { return fontColor_; }
    void SetFontColor(platform::TColor value);

    platform::TColor DepthColor() const { return depthColor_; }
    void SetDepthColor(platform::TColor value);
    int DepthSize() const { return depthSize_; }
    void SetDepthSize(int value);
    TKyv3DDirection DepthDir() const { return depthDir_; }
    void SetDepthDir(TKyv3DDirection value);
    TKyv3DType DepthType() const { return depthType_; }
    void SetDepthType(TKyv3DType value);

    // Sizes the label to its text once a form has set it up.
    virtual void Loaded();

    // Text drawing flags of DoDrawText.
    static constexpr unsigned DT_LEFT = 0x0;
    static constexpr unsigned DT_CENTER = 0x1;
    static constexpr unsigned DT_RIGHT = 0x2;
    static constexpr unsigned DT_WORDBREAK = 0x10;
    static constexpr unsigned DT_EXPANDTABS = 0x40;
    static constexpr unsigned DT_CALCRECT = 0x400;
    static constexpr unsigned DT_NOPREFIX = 0x800;

signals:
    // Mouse events of the label. While one of them has a receiver the label keeps that event to itself;
    // otherwise the event goes on to the control beneath, as for a plain label.
    void OnClick();
    void OnDblClick();
    void OnMouseDown(QMouseEvent* event);
    void OnMouseMove(QMouseEvent* event);
    void OnMouseUp(QMouseEvent* event);

protected:
    virtual QString GetLabelText() const { return caption_; }
    virtual void AdjustBounds();
    // Draws the caption into rect, or with DT_CALCRECT only measures it: rect's right and bottom
    // edges then move to the extent of the face and the deepest copy.
    virtual void DoDrawText(QRect& rect, unsigned flags);

    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    template <typename Signal>
    bool Heard(Signal signal) const;

    void TextChanged();
    void UpdateAccelerator();
    unsigned AlignmentFlag() const;
    // Draws or measures one copy of the text; returns the rectangle as the drawing leaves it.
    QRect DrawOrMeasure(const QString& text, const QRect& rect, unsigned flags, const QColor& color);

    QString caption_;
    TAlignment alignment_ = taLeftJustify;
    bool autoSize_ = true;
    TTextLayout layout_ = tlTop;
    bool wordWrap_ = false;
    bool showAccelChar_ = true;
    QPointer<QWidget> focusControl_;
    bool transparent_ = false;
    platform::TColor color_ = platform::clBtnFace;
    platform::TColor fontColor_ = platform::clWindowText;
    platform::TColor depthColor_ = platform::clBtnHighlight;
    int depthSize_ = 1;
    TKyv3DDirection depthDir_ = dirLeftTop;
    TKyv3DType depthType_ = dtShadow;
    int acceleratorId_ = 0;
    bool pressed_ = false;
    QPainter* canvas_ = nullptr;
};

// The published 3D label.
class TKyv3DLabel : public TKyvCustom3DLabel {
    Q_OBJECT

public:
    explicit TKyv3DLabel(QWidget* owner = nullptr) : TKyvCustom3DLabel(owner) {}
};
