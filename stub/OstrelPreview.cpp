#include "stub/OstrelPreview.h"
#include "saver/PreviewWindow.h"
#include "saver/X11Windows.h"
#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <optional>

namespace ostrel {

void RunPreview(WId parentWindow, int bitmapResource)
{
    const std::optional<QSize> parentSize = X11WindowSize(parentWindow);
    if (!parentSize)
        return;
    const std::unique_ptr<QWindow> parent(QWindow::fromWinId(parentWindow));
    if (!parent)
        return;
    PreviewWindow preview(QImage(QStringLiteral(":/bitmaps/%1").arg(bitmapResource)));
    preview.setParent(parent.get());
    preview.setTitle(QStringLiteral("KyvSaverLibSaver"));
    // Input passes through to the window of the program that shows the preview.
    preview.setFlag(Qt::WindowTransparentForInput);
    preview.setGeometry(QRect(QPoint(0, 0), *parentSize));
    preview.show();
    preview.requestUpdate();

    // The X server destroys our child with its parent without telling us, so the parent is watched.
    QEventLoop loop;
    QTimer watch;
    watch.setInterval(100);
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        const std::optional<QSize> size = X11WindowSize(parentWindow);
        if (!size)
            loop.quit();
        else if (*size != preview.size())
            preview.resize(*size);
    });
    watch.start();
    loop.exec();
}

} // namespace ostrel
