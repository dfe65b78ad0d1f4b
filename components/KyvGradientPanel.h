#pragma once
#include <memory>

#include <QString>
#include <QWidget>

#include "components/KyvAlignment.h"
#include "components/KyvGradientUtil.h"

enum TPanelBevel { bvNone = 0, bvLowered = 1, bvRaised = 2, bvSpace = 3 };

// A panel whose background is a gradient; without gradient colours it shows DefaultColor.
class TKyvCustomGradientPanel : public QWidget {
    Q_OBJECT
public:
    explicit TKyvCustomGradientPanel(QWidget* Owner = nullptr);
    ~TKyvCustomGradientPanel() override;

    TKyvGradient& GetGradient() const { return *gradient_; }
    void SetGradient(const TKyvGradient& Value) { gradient_->Assign(Value); }
    platform::TColor GetDefaultColor() const { return defaultColor_; }
    void SetDefaultColor(platform::TColor Value);
    // The gradient's first colour, or DefaultColor when it has none.
    platform::TColor GetColor() const;
    void SetColor(platform::TColor Value);

    TPanelBevel GetBevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TPanelBevel Value);
    TPanelBevel GetBevelInner() const { return bevelInner_; }
    void SetBevelInner(TPanelBevel Value);
    int GetBevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int Value);
    int GetBorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int Value);
    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TAlignment Value);
    QString GetCaption() const { return caption_; }
    void SetCaption(const QString& Value);

    // Renders the whole panel as it appears on screen.
    QImage Render() const;

protected:
    // Each step paints on the canvas and leaves in r the area still to paint.
    virtual void PaintBorder(QImage& Canvas, gdi::Rect& r) const;
    virtual void PaintBackground(QImage& Canvas, gdi::Rect& r) const;
    virtual void PaintCaption(QImage& Canvas, gdi::Rect& r) const;
    virtual void Paint(QImage& Canvas) const;
    void paintEvent(QPaintEvent* event) override;

private:
    void GradientChanged();

    std::unique_ptr<TKyvGradient> gradient_;
    platform::TColor defaultColor_ = platform::clBtnFace;
    TPanelBevel bevelOuter_ = bvRaised;
    TPanelBevel bevelInner_ = bvNone;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    TAlignment alignment_ = taCenter;
    QString caption_;
};

// The gradient panel as placed on forms.
class TKyvGradientPanel : public TKyvCustomGradientPanel {
    Q_OBJECT
public:
    explicit TKyvGradientPanel(QWidget* Owner = nullptr) : TKyvCustomGradientPanel(Owner) {}
};
