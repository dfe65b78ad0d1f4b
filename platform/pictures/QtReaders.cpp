#include <mutex>

#include <QBuffer>
#include <QImageReader>

#include "platform/pictures/PictureFormat.h"

// ICO goes through Qt's reader, which reads every variant of it that the slide show meets; Qt is told the
// format so a file's content never picks another reader.
namespace platform::pictures {
namespace {

void LimitQtAllocations()
{
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr std::int64_t kBytesPerPixel = 4;
        QImageReader::setAllocationLimit(int(kMaxPixels * kBytesPerPixel / (1024 * 1024)) + 1);
    });
}

void CheckAnnouncedSize(QImageReader& reader)
{
    QSize size = reader.size();
    if (size.isValid())
        CheckDimensions(size.width(), size.height());
}

std::string ReasonOf(const QImageReader& reader)
{
    std::string reason = reader.errorString().toStdString();
    return reason.empty() ? "malformed data" : reason;
}

} // namespace

// An icon file holds several pictures of one icon; the largest and deepest shows it best.
QImage ReadIco(const PictureInput& input)
{
    LimitQtAllocations();
    QByteArray bytes = input.bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    reader.setDecideFormatFromContent(false);
    if (!reader.canRead())
        Fail("not a valid ico file");
    QImage best;
    int count = std::max(1, reader.imageCount());
    for (int index = 0; index < count; ++index) {
        if (index > 0 && !reader.jumpToImage(index))
            break;
        CheckAnnouncedSize(reader);
        QImage image;
        if (!reader.read(&image))
            Fail(ReasonOf(reader));
        auto rank = [](const QImage& candidate) {
            return std::int64_t(candidate.width()) * candidate.height() * 64 + candidate.depth();
        };
        if (best.isNull() || rank(image) > rank(best))
            best = image;
    }
    return best;
}

} // namespace platform::pictures
