#pragma once
#include <functional>
#include <memory>

#include <QImage>

#include "components/GdiDraw.h"
#include "platform/TColor.h"

class TKyvFXImage;

// A change handler; the sender is the object that changed.
using TNotifyEvent = std::function<void(void* Sender)>;

// A stored type may be one no name stands for; such a frame draws nothing.
enum TKyvFrameType : int { ftSolid = 0, ftRaised = 1, ftRaised2 = 2 };

struct TKyvFrameImpl;

// The frame drawn around each picture: a solid band or one of two bevelled looks shaded from three colours.
class TKyvFrame {
public:
    explicit TKyvFrame(TKyvFXImage* Owner = nullptr);
    virtual ~TKyvFrame();
    TKyvFrame(const TKyvFrame&) = delete;
    TKyvFrame& operator=(const TKyvFrame&) = delete;

    TKyvFXImage* GetOwner() const;

    // Copies the seven values (not owner, not handler) and fires OnChange once.
    virtual void Assign(const TKyvFrame& Source);
    // Paints the frame on Rect; nothing outside Rect is touched.
    virtual void Paint(QImage& Canvas, const gdi::Rect& Rect) const;

    int GetDepth() const;
    void SetDepth(int Value);
    bool GetEnabled() const;
    void SetEnabled(bool Value);
    int GetFrameWidth() const;
    void SetFrameWidth(int Value);
    platform::TColor GetColor() const;
    void SetColor(platform::TColor Value);
    platform::TColor GetHighlight() const;
    void SetHighlight(platform::TColor Value);
    platform::TColor GetShadow() const;
    void SetShadow(platform::TColor Value);
    TKyvFrameType GetType() const;
    void SetType(TKyvFrameType Value);
    const TNotifyEvent& GetOnChange() const;
    void SetOnChange(TNotifyEvent Value);

private:
    void Changed();
    void PaintSolid(QImage& Canvas, const gdi::Rect& Rect) const;
    void PaintRaised(QImage& Canvas, const gdi::Rect& Rect) const;
    void PaintRaised2(QImage& Canvas, const gdi::Rect& Rect) const;

    std::unique_ptr<TKyvFrameImpl> impl_;
};
