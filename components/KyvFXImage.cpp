/*
 * Wraps the FX image core in a widget. The constructor wires the core's host and callbacks to Qt's
 * repaint, update, resize and event processing. Each Qt event handler forwards to the core or to
 * the mouse callbacks. Every forwarded call runs inside Guarded, which logs and swallows
 * exceptions so none escapes into Qt's event loop. A click is reported only when a left press is
 * released inside the widget.
 */
#include "components/KyvFXImage.h"

#include <exception>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

namespace {

// Exceptions never leave an event handler; the image itself is never left half-changed (see the core).
template <typename Action>
void Guarded(const char* where, Action&& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        qWarning("TKyvFXImage::%s: %s", where, error.what());
    } catch (...) {
        qWarning("TKyvFXImage::%s: unknown error", where);
    }
}

} // namespace

TKyvFXImage::TKyvFXImage(QWidget* parent) : QWidget(parent), TKyvFXImageCore(this, this)
{
    // The image covers its whole area itself, so Qt need not erase behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    // repaint draws at once rather than scheduling a paint, so each transition frame appears while
    // the transition is still running.
    Host().ShowFrame = [this](const QImage&) { repaint(); };
    Host().ProcessMessages = [] { QCoreApplication::processEvents(); };
    OnInvalidate = [this] { update(); };
    // The size is compared first because resize raises resizeEvent, which calls the core's Resize
    // again.
    OnSizeChanged = [this](int width, int height) {
        if (size() != QSize(width, height))
            resize(width, height);
    };
    resize(Width(), Height());
}

QSize TKyvFXImage::sizeHint() const
{
    return QSize(Width(), Height());
}

void TKyvFXImage::paintEvent(QPaintEvent* event)
{
    Guarded("paintEvent", [&] {
        QPainter painter(this);
        Paint(painter, event->rect());
    });
}

void TKyvFXImage::resizeEvent(QResizeEvent* event)
{
    Guarded("resizeEvent", [&] { Resize(event->size().width(), event->size().height()); });
}

void TKyvFXImage::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    const QPoint at = event->position().toPoint();
    Guarded("mousePressEvent", [&] {
        if (OnMouseDown)
            OnMouseDown(*this, event->button(), event->modifiers(), at.x(), at.y());
    });
}

void TKyvFXImage::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // pressed_ ties the release to a left press on this widget; a release outside the widget's
    // rectangle cancels the click.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(at);
    pressed_ = false;
    Guarded("mouseReleaseEvent", [&] {
        if (click && OnClick)
            OnClick(*this);
        if (OnMouseUp)
            OnMouseUp(*this, event->button(), event->modifiers(), at.x(), at.y());
    });
}

void TKyvFXImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    Guarded("mouseDoubleClickEvent", [&] {
        // This handler takes the place of the second press event, so it reports OnMouseDown itself
        // after OnDblClick.
        if (OnDblClick)
            OnDblClick(*this);
        if (OnMouseDown)
            OnMouseDown(*this, event->button(), event->modifiers(), at.x(), at.y());
    });
}

void TKyvFXImage::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    Guarded("mouseMoveEvent", [&] {
        if (OnMouseMove)
            OnMouseMove(*this, event->buttons(), event->modifiers(), at.x(), at.y());
    });
}
