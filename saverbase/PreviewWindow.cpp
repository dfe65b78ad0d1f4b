/*
 * Paints the picture scaled over the whole window, without keeping its aspect and with smooth
 * resampling; with no picture the window is black.
 */
#include "saverbase/PreviewWindow.h"
#include <QPainter>
#include <utility>

PreviewWindow::PreviewWindow(QImage picture) : picture_(std::move(picture)) {}

void PreviewWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (picture_.isNull()) {
        painter.fillRect(QRect(QPoint(0, 0), size()), Qt::black);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size()), picture_);
}
