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

    TKyvGradient& GetGradient() const { return *FGradient; }
    void SetGradient(const TKyvGradient& Value) { FGradient->Assign(Value); }
    platform::TColor GetDefaultColor() const { return FDefaultColor; }
    void SetDefaultColor(platform::TColor Value);
    // The gradient's first colour, or DefaultColor when it has none.
    platform::TColor GetColor() const;
    void SetColor(platform::TColor Value);

    TPanelBevel GetBevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TPanelBevel Value);
    TPanelBevel GetBevelInner() const { return FBevelInner; }
    void SetBevelInner(TPanelBevel Value);
    int GetBevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);
    int GetBorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    QString GetCaption() const { return FCaption; }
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

    std::unique_ptr<TKyvGradient> FGradient;
    platform::TColor FDefaultColor = platform::clBtnFace;
    TPanelBevel FBevelOuter = bvRaised;
    TPanelBevel FBevelInner = bvNone;
    int FBevelWidth = 1;
    int FBorderWidth = 0;
    TAlignment FAlignment = taCenter;
    QString FCaption;
};

// The gradient panel as placed on forms.
class TKyvGradientPanel : public TKyvCustomGradientPanel {
    Q_OBJECT
public:
    explicit TKyvGradientPanel(QWidget* Owner = nullptr) : TKyvCustomGradientPanel(Owner) {}
};
