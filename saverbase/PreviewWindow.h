#pragma once
#include <QImage>
#include <QRasterWindow>

// The preview's child window: the picture stretched over the whole window.
class PreviewWindow : public QRasterWindow {
public:
    explicit PreviewWindow(QImage picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};
