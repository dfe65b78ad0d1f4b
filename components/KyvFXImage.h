#pragma once
#include <functional>

#include <QWidget>

#include "components/KyvFXImageCore.h"

// The FX image as a window: shows Work, repaints on each transition frame, keeps input and timers alive
// during a transition when ProcessMessages is on, and reports mouse input. Everything else is the core's.
class TKyvFXImage : public QWidget, public TKyvFXImageCore {
    Q_OBJECT
public:
    explicit TKyvFXImage(QWidget* parent = nullptr);

    std::function<void(TKyvFXImage& sender)> OnClick;
    std::function<void(TKyvFXImage& sender)> OnDblClick;
    std::function<void(TKyvFXImage& sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>
        OnMouseDown;
    std::function<void(TKyvFXImage& sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>
        OnMouseUp;
    std::function<void(TKyvFXImage& sender, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y)>
        OnMouseMove;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};
