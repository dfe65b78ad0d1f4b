/*
 * Plays Windows metafiles into a QImage. ReadMetafile looks for the enhanced signature at byte 40
 * and hands the input to EmfPlayer; any other input goes to WmfPlayer. Each player reads its
 * header to find the picture rectangle and natural size, and asks DrawingFor for the pixel size
 * and the part to keep. It then walks the records in order: it sets state in the canvas's device
 * context, fills an object table and draws shapes, text and bitmaps on the Canvas. Each record's
 * fields are copied into a ByteReader capped by a per-kind byte count, while bitmaps are read
 * straight from the source through SourceReaders placed by the record's position. Playing ends
 * normally only at the end-of-file record, and Kept cuts any requested part from the finished
 * image.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <variant>
#include <vector>

#include <QLinearGradient>

#include "pictures/MetafileBitmaps.h"
#include "pictures/MetafileCanvas.h"
#include "pictures/MetafileText.h"
#include "pictures/PictureFormat.h"
#include "pictures/SourceReader.h"

// Windows metafiles, old (WMF, with or without the placeable header) and enhanced (EMF), played onto a
// canvas: the common drawing records (lines, shapes, polygons, paths), text, bitmaps and the device
// context's state. Records this player does not know are skipped, as Windows skips them.
namespace pictures {
namespace {

using namespace metafile;

// The size a metafile is drawn at, and the part of that drawing kept (null for all of it).
struct Drawing {
    // The pixel size of the canvas the records are played onto.
    QSize size;
    // In pixels of size; DrawingFor sets it only when size is the picture's own size, so the part
    // is cut from an unscaled drawing.
    QRect part;
};

// A size within the pixel limit, shrunk to it keeping its shape where it is beyond.
QSize WithinPixelLimit(QSize size)
{
    // Computed in double so that a huge width times height cannot overflow int before the
    // comparison.
    const double area = double(size.width()) * size.height();
    if (area <= double(kMaxPixels))
        return size;
    // Scaling both sides by the square root of the ratio scales the area by the ratio itself: a
    // picture of twice the limit's area is scaled by about 0.707 each way. The max with 1 keeps a
    // very thin picture from reaching zero pixels on its short side.
    const double scale = std::sqrt(double(kMaxPixels) / area);
    return QSize(std::max(1, int(size.width() * scale)), std::max(1, int(size.height() * scale)));
}

// A metafile can be drawn at any size, so it is drawn at the size the caller shows it at, where the caller
// says: nothing enlarges its lines and text afterwards. A part is taken of the picture at its own size;
// otherwise the picture is drawn at its own size, or smaller where the caller's target is. The caller learns
// the picture's own size whatever size it is drawn at.
Drawing DrawingFor(const PictureInput& input, QSizeF natural)
{
    // The picture's own pixel size, taken from its natural size with no target; the part and the
    // shown size are both judged against it, so it is worked out first.
    const QSize own = DrawingSize(natural, QSize());
    input.TellSize(own);
    const QRect part = input.Part(own);
    // A part means drawing the whole picture at its own size and cutting afterwards in Kept, so
    // the part's coordinates stay in the picture's own pixels.
    if (!part.isNull())
        return {own, part};
    const QSize shown = input.ShownSize(own);
    // A shown size that is invalid or empty falls through to the caller's target size; a usable
    // one is still held to the pixel limit.
    if (shown.isValid() && !shown.isEmpty())
        return {WithinPixelLimit(shown), QRect()};
    return {DrawingSize(natural, input.targetSize), QRect()};
}

QImage Kept(const QImage& drawn, const QRect& part)
{
    // Without a part the drawing is returned whole.
    if (part.isNull())
        return drawn;
    QImage kept = drawn.copy(part);
    // A null copy is treated as a failed allocation and reported, not returned as an empty
    // picture.
    if (kept.isNull())
        Fail("out of memory");
    return kept;
}

// ---- Old metafiles

// The brush style of a plain pattern, whose bitmap is a device bitmap.
constexpr std::uint16_t kPlainPattern = 3;

// How much of a record of paramBytes the player reads at once. Records that carry a device-independent
// bitmap after their fields (StretchDIB, DIBStretchBlt, DIBBitBlt, DIBCreatePatternBrush) give their fields,
// the most of which are StretchDIB's, and their bitmap is read in pieces; palettes and regions only take a
// slot; records the player does not know are skipped unread. Every record the player plays is listed here.
std::uint64_t BytesRead(std::uint16_t function, std::uint64_t paramBytes)
{
    // For example, a StretchDIB record with 1000 parameter bytes is held as its first 22 and its
    // bitmap is read through bitmapAfter; an unknown record of 40 bytes is held as none, and
    // playRecords still seeks past all 40.
    switch (function) {
    // 22 bytes are StretchDIB's fields: the operation (4), the colour usage (2) and eight 16-bit
    // coordinates (16). The blits' shorter field lists fit within them.
    case 0x0F43: case 0x0B41: case 0x0940: case 0x0142:
        return std::min<std::uint64_t>(paramBytes, 22);
    case 0x020B: case 0x020C: case 0x0201: case 0x0209: case 0x0102: case 0x0106: case 0x0104: case 0x012E:
    case 0x001E: case 0x0127: case 0x02FA: case 0x02FC: case 0x02FB: case 0x012D: case 0x01F0: case 0x0214:
    case 0x0213: case 0x041B: case 0x061C: case 0x0418: case 0x0817: case 0x081A: case 0x0830: case 0x0324:
    case 0x0325: case 0x0538: case 0x041F: case 0x061D: case 0x0416: case 0x0415: case 0x0220: case 0x0521:
    case 0x0A32: case 0x01F9: case 0x0922: case 0x0B23:
        return paramBytes;
    // Zero bytes held still lets record run with an empty reader, so the palette and region
    // records, which are absent from this list, reach record and take their slot without reading a
    // field.
    default: return 0;
    }
}

// Plays an old metafile from input.source. play reads the optional placeable header and the
// 18-byte standard header, then plays the records once, or twice when the size must be measured.
// objects_ is the object table sized from the header: creating records fill its first free slot
// and select reads it. paramsAt_ and paramBytes_ describe the record being played, so its bitmap
// can be read from the source beyond the bytes held.
class WmfPlayer {
public:
    explicit WmfPlayer(const PictureInput& input) : input_(input), in_(input.source) {}

    QImage play()
    {
        // Either way readPlaceableHeader leaves the stream at the standard header: after the 22
        // bytes it read, or back at zero.
        std::optional<QRectF> placed = readPlaceableHeader();
        std::uint64_t headerAt = in_.position();
        std::uint16_t type = in_.u16le();
        std::uint16_t headerWords = in_.u16le();
        // The standard header is 9 words long; type 1 and type 2 are both accepted.
        if ((type != 1 && type != 2) || headerWords != 9)
            Fail("not a Windows metafile");
        // Skips the version word and the 32-bit file size to reach the object count.
        in_.skip(2 + 4);
        // The object count fixes how many slots the records may use; objects created once all are
        // taken find no free slot.
        objects_.resize(in_.u16le());
        // Seeking from the header's start passes the remaining header fields, so the records begin
        // 18 bytes after it.
        in_.seek(headerAt + 18);
        recordsAt_ = in_.position();

        // A placeable header's rectangle wins; the records are scanned for a window origin and
        // extent only without one.
        std::optional<QRectF> picture = placed ? placed : windowFromRecords();
        if (!picture)
            return playMeasured();
        // A placeable header counts inch_ units per inch, so its size is converted to 96 pixels an
        // inch: 2880 by 1440 units at 1440 an inch give 192 by 96. A window extent is taken as
        // pixels, with its sign dropped.
        QSizeF natural = placed ? QSizeF(picture->width() * 96 / inch_, picture->height() * 96 / inch_)
                                : QSizeF(std::abs(picture->width()), std::abs(picture->height()));
        // The window records map onto the picture's rectangle, as when Windows plays a metafile into one.
        const Drawing drawing = DrawingFor(input_, natural);
        // The canvas covers the normalised picture. The window keeps its signed extent while the
        // viewport gets the normalised one, so a negative extent reverses that axis: origin (0,
        // 1000) with extent (2000, -1000) maps onto viewport origin (0, 0) with extent (2000,
        // 1000).
        Canvas canvas(drawing.size, picture->normalized());
        canvas.dc().mapMode = 8;
        canvas.dc().windowOrg = picture->topLeft();
        canvas.dc().windowExt = QPointF(picture->width(), picture->height());
        canvas.dc().viewportOrg = picture->normalized().topLeft();
        canvas.dc().viewportExt = QPointF(std::abs(picture->width()), std::abs(picture->height()));
        playRecords(canvas);
        return Kept(canvas.finish(), drawing.part);
    }

private:
    // Neither a placeable header nor a window extent: the picture is the extent of what the records draw,
    // one unit a pixel, as Windows plays such a file into a device context of its own.
    QImage playMeasured()
    {
        // The slot count is kept because the measuring pass fills slots, and the real pass must
        // start from the same empty table.
        std::size_t objectCount = objects_.size();
        // A measuring canvas only gathers the extent of what is drawn; drawBitmap just covers the
        // target on it.
        Canvas measure{Canvas::Measuring{}};
        playRecords(measure);
        QRectF extent = measure.extent();
        // Nothing drawn, or only a horizontal or vertical line drawn, leaves an empty extent and
        // no size to draw at.
        if (extent.isEmpty())
            Fail("the metafile does not say its size");
        // Without this reset the second pass would start with the slots as the measuring pass left
        // them, so objects would land in other slots than the records' indices expect.
        objects_.assign(objectCount, {});
        const Drawing drawing = DrawingFor(input_, extent.size());
        // The extent becomes the picture rectangle, one unit a pixel at its natural size.
        Canvas canvas(drawing.size, extent);
        playRecords(canvas);
        return Kept(canvas.finish(), drawing.part);
    }

    // Only the end-of-file record shows that the whole picture was drawn.
    void playRecords(Canvas& canvas)
    {
        // Both of playMeasured's passes and play's single pass start at the first record, which
        // windowFromRecords has also read past.
        in_.seek(recordsAt_);
        for (;;) {
            // Six bytes is a record header: a 32-bit size in words and a 16-bit function.
            if (in_.remaining() < 6)
                Fail("truncated metafile");
            std::uint32_t words = in_.u32le();
            std::uint16_t function = in_.u16le();
            // Function zero is the end-of-file record, and reaching it is the only normal way out
            // of the loop.
            if (function == 0)
                break;
            // The size counts the 3-word header itself, so fewer than 3 words cannot be a record.
            if (words < 3)
                Fail("damaged record");
            // The size is compared in words against half the bytes left, so it is never doubled
            // before the test: a record of 10 words needs 14 bytes after its header.
            if (words - 3 > in_.remaining() / 2)
                Fail("truncated metafile");
            // Saved before playing so that bitmapAfter can find bytes beyond those held.
            paramsAt_ = in_.position();
            paramBytes_ = (std::uint64_t(words) - 3) * 2;
            std::uint64_t held = BytesRead(function, paramBytes_);
            // The reader sees only the held bytes, however large the record is.
            ByteReader params(in_.take(held), std::size_t(held));
            record(canvas, function, params);
            // Seeking from the saved start skips whatever record did not read, including bitmaps
            // read through their own readers.
            in_.seek(paramsAt_ + paramBytes_);
        }
    }

    // The placeable header is 22 bytes: the key, a handle word, the bounding box in four signed
    // words, the units per inch, a reserved 32-bit word and a checksum word.
    std::optional<QRectF> readPlaceableHeader()
    {
        // The key is read only when the file can hold the whole header; a file that starts
        // otherwise is rewound to zero.
        if (in_.size() >= 22 && in_.u32le() == 0x9AC6CDD7) {
            in_.u16le();
            int left = in_.s16le(), top = in_.s16le(), right = in_.s16le(), bottom = in_.s16le();
            inch_ = in_.u16le();
            in_.skip(4 + 2);
            // A zero unit count would divide by zero in play and an empty box has no size, so both
            // fail.
            if (inch_ == 0 || right == left || bottom == top)
                Fail("damaged placeable header");
            // When the box is given backwards, the width and height keep their negative signs.
            return QRectF(left, top, right - left, bottom - top);
        }
        in_.seek(0);
        return std::nullopt;
    }

    // Without the placeable header the picture is what the window records describe, if they say it.
    std::optional<QRectF> windowFromRecords()
    {
        // The origin stays at zero when only an extent is recorded.
        QPointF org(0, 0), ext(0, 0);
        in_.seek(recordsAt_);
        while (in_.remaining() >= 6) {
            std::uint32_t words = in_.u32le();
            std::uint16_t function = in_.u16le();
            // A malformed or truncated record ends the scan quietly; playRecords meets the same
            // record later and fails there.
            if (function == 0 || words < 3 || words > in_.remaining() / 2 + 3)
                break;
            std::uint64_t end = in_.position() + (std::uint64_t(words) - 3) * 2;
            // Both records hold two words, y then x, and the last record of each kind before the
            // end wins.
            if ((function == 0x020B || function == 0x020C) && end - in_.position() >= 4) {
                double y = in_.s16le(), x = in_.s16le();
                (function == 0x020B ? org : ext) = QPointF(x, y);
            }
            in_.seek(end);
        }
        // A zero extent on either axis gives no usable window, so the picture has to be measured.
        if (ext.x() == 0 || ext.y() == 0)
            return std::nullopt;
        return QRectF(org.x(), org.y(), ext.x(), ext.y());
    }

    // Records of the old format put a single point's y before its x.
    static QPointF Point(ByteReader& p)
    {
        double y = p.s16le();
        return QPointF(p.s16le(), y);
    }
    // Point lists, by contrast, store x before y.
    static QPointF PointXY(ByteReader& p)
    {
        double x = p.s16le();
        return QPointF(x, p.s16le());
    }
    // Rectangles come with their edges in reverse order: bottom, right, top, left.
    static QRectF Box(ByteReader& p)
    {
        double bottom = p.s16le(), right = p.s16le(), top = p.s16le(), left = p.s16le();
        return QRectF(QPointF(left, top), QPointF(right, bottom));
    }
    static QPolygonF Points(ByteReader& p, int count)
    {
        // Four bytes a point; checking before reserve keeps a bad count from allocating more than
        // the record holds.
        if (count < 0 || std::uint64_t(count) * 4 > p.remaining())
            Fail("damaged point list");
        QPolygonF polygon;
        polygon.reserve(count);
        for (int i = 0; i < count; ++i)
            polygon << PointXY(p);
        return polygon;
    }

    // Takes the lowest free slot, as the records' indices assume. When every slot is in use the
    // object is not stored at all.
    void addObject(GdiObject object)
    {
        for (auto& slot : objects_)
            if (!slot.used) {
                slot = {std::move(object), true};
                return;
            }
    }

    // Plays one record from its held bytes. State records change dc, object records fill slots,
    // and drawing records go to the canvas. Functions not listed reach default and change nothing.
    void record(Canvas& canvas, std::uint16_t function, ByteReader& p)
    {
        DeviceContext& dc = canvas.dc();
        switch (function) {
        case 0x020B: dc.windowOrg = Point(p); break;
        case 0x020C: dc.windowExt = Point(p); break;
        case 0x0201: dc.backColour = ColourRef(p.u32le()); break;
        case 0x0209: dc.textColour = ColourRef(p.u32le()); break;
        // Only mode 2 makes the background opaque; every other value leaves it transparent.
        case 0x0102: dc.opaqueBack = p.u16le() == 2; break;
        // 2 gives the winding rule and every other value the alternate (odd-even) rule.
        case 0x0106: dc.fillRule = p.u16le() == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
        case 0x0104: SetMix(dc, p.u16le()); break;
        case 0x012E: dc.textAlign = p.u16le(); break;
        case 0x001E: canvas.save(); break;
        case 0x0127: canvas.restore(p.s16le()); break;
        // Style, then the width as the x of a point whose y word is skipped, then the colour.
        case 0x02FA: {
            LogicalPen pen;
            pen.style = p.u16le();
            pen.width = p.s16le();
            p.s16le();
            pen.colour = ColourRef(p.u32le());
            addObject(pen);
            break;
        }
        case 0x02FC: {
            int style = p.u16le();
            QColor colour = ColourRef(p.u32le());
            // The hatch word is read only when present; otherwise it is 0.
            addObject(MakeBrush(style, colour, p.remaining() >= 2 ? p.u16le() : 0));
            break;
        }
        // The fixed fields take 18 bytes; the face name takes up to 32 more and ends at the first
        // zero byte or at the end of the record.
        case 0x02FB: {
            LogicalFont font;
            font.height = p.s16le();
            font.width = p.s16le();
            font.escapement = p.s16le();
            p.s16le();
            font.weight = p.s16le();
            font.italic = p.u8(), font.underline = p.u8(), font.strikeOut = p.u8();
            font.charset = p.u8();
            // Skips four bytes the player does not use.
            p.skip(4);
            std::size_t length = std::min<std::size_t>(p.remaining(), 32);
            const std::uint8_t* face = p.take(length);
            // strnlen stops at the first zero within length, so a name with no terminator uses all
            // of it.
            font.face = QString::fromLatin1(reinterpret_cast<const char*>(face), int(strnlen(reinterpret_cast<const char*>(face), length)));
            addObject(font);
            break;
        }
        // The style decides how the bitmap is read: a plain pattern holds a device bitmap, which
        // PlainPatternBrush may refuse.
        case 0x0142: {
            std::uint16_t style = p.u16le();
            p.u16le(); // colour usage: a colour table holds colours
            addObject(patternBrush(canvas, p, style == kPlainPattern));
            break;
        }
        case 0x01F9: addObject(devicePatternBrush(canvas, p)); break;
        case 0x00F7: case 0x06FF:
            // Palettes and regions take a slot like any object.
            addObject(std::monostate{});
            break;
        case 0x012D: select(dc, p.u16le()); break;
        // Deleting resets the slot, used flag included, so the next created object takes it; an
        // index beyond the table is ignored.
        case 0x01F0: {
            std::uint16_t index = p.u16le();
            if (index < objects_.size())
                objects_[index] = {};
            break;
        }
        case 0x0214: dc.position = Point(p); break;
        case 0x0213: canvas.lineTo(Point(p)); break;
        case 0x041B: {
            QPainterPath path;
            // Normalised so that a box given right to left or bottom to top still fills.
            path.addRect(Box(p).normalized());
            canvas.fillAndStroke(path);
            break;
        }
        case 0x061C: {
            // The corner ellipse's height and width come before the box; halving them gives radii,
            // so 20 by 10 rounds with radii 10 and 5.
            double height = p.s16le(), width = p.s16le();
            QPainterPath path;
            path.addRoundedRect(Box(p).normalized(), width / 2, height / 2);
            canvas.fillAndStroke(path);
            break;
        }
        case 0x0418: canvas.fillAndStroke(EllipsePath(Box(p))); break;
        case 0x0817: case 0x081A: case 0x0830: {
            // The parameters run backwards: end point, start point, then the box.
            QPointF end = Point(p), start = Point(p);
            QRectF box = Box(p);
            // 0x0817 is only stroked; the other two kinds close into shapes that are filled and
            // stroked.
            int kind = function == 0x0817 ? 0 : function == 0x081A ? 2 : 1;
            QPainterPath path = ArcPath(box, start, end, kind);
            kind == 0 ? canvas.stroke(path) : canvas.fillAndStroke(path);
            break;
        }
        case 0x0324: case 0x0325: {
            // The count word comes first, and Points checks it against the bytes left.
            QPolygonF polygon = Points(p, p.s16le());
            QPainterPath path;
            path.addPolygon(polygon);
            // Only 0x0324 is closed and filled; 0x0325 stays an open line.
            if (function == 0x0324) {
                path.closeSubpath();
                canvas.fillAndStroke(path);
            } else {
                canvas.stroke(path);
            }
            break;
        }
        case 0x0538: {
            // A polygon count, one size word for each polygon, then all the points in order.
            int count = p.u16le();
            // Checked before sizes is allocated, so a huge count fails instead of allocating.
            if (std::uint64_t(count) * 2 > p.remaining())
                Fail("damaged polygon list");
            std::vector<int> sizes(static_cast<std::size_t>(count));
            for (int& size : sizes)
                size = p.s16le();
            QPainterPath path;
            for (int size : sizes) {
                path.addPolygon(Points(p, size));
                path.closeSubpath();
            }
            canvas.fillAndStroke(path);
            break;
        }
        // The colour comes first, then the point. The pixel is a one-unit square in logical units,
        // so it scales with the mapping.
        case 0x041F: {
            QColor colour = ColourRef(p.u32le());
            QPointF at = Point(p);
            QPainterPath path;
            path.addRect(QRectF(at, QSizeF(1, 1)));
            canvas.fillWith(path, colour);
            break;
        }
        case 0x061D: {
            // A pattern blit has no source; height and width come before the corner.
            std::uint32_t rop = p.u32le();
            double height = p.s16le(), width = p.s16le();
            QPointF at = Point(p);
            canvas.blit(QRectF(at, QSizeF(width, height)), nullptr, {}, rop);
            break;
        }
        case 0x0416: canvas.intersectClip(Box(p)); break;
        case 0x0415: canvas.excludeClip(Box(p)); break;
        case 0x0220: canvas.offsetClip(Point(p)); break;
        case 0x0521: {
            int count = p.s16le();
            // A negative or oversized count fails before any byte is taken.
            if (count < 0 || std::uint64_t(count) > p.remaining())
                Fail("damaged text record");
            const std::uint8_t* text = p.take(std::uint64_t(count));
            // The string is padded to a whole word, so an odd count skips one byte before the
            // point: 5 characters take 6 bytes.
            p.skip(std::uint64_t(count) % 2);
            QPointF at = Point(p);
            // This record carries no opaque rectangle and no spacing table.
            canvas.text(at, DecodeText(text, std::size_t(count), dc.font.charset, dc.font.face, nullptr), std::nullopt);
            break;
        }
        case 0x0A32: {
            // ExtTextOut gives the point first, unlike TextOut.
            QPointF at = Point(p);
            int count = p.s16le();
            std::uint16_t options = p.u16le();
            std::optional<QRectF> opaque;
            // Option bit 2 or bit 4 puts a rectangle in the record, but only bit 2 paints it; with
            // bit 4 alone the rectangle is read and dropped.
            if (options & 6) {
                double left = p.s16le(), top = p.s16le(), right = p.s16le(), bottom = p.s16le();
                if (options & 2)
                    opaque = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
            }
            if (count < 0 || std::uint64_t(count) > p.remaining())
                Fail("damaged text record");
            const std::uint8_t* text = p.take(std::uint64_t(count));
            // The spacing follows the characters, which are padded to a whole number of words.
            std::vector<double> spacing;
            // The spacing table is used only when all of it fits after the padding: 3 characters
            // need 1 padding byte and 6 spacing bytes. A shorter record gets an empty table.
            if (p.remaining() >= std::uint64_t(count) % 2 + std::uint64_t(count) * 2) {
                p.skip(std::uint64_t(count) % 2);
                for (int i = 0; i < count; ++i)
                    spacing.push_back(p.s16le());
            }
            // DecodeText also receives the table, so the spacing can follow the characters it
            // produces.
            QString characters = DecodeText(text, std::size_t(count), dc.font.charset, dc.font.face, &spacing);
            canvas.text(at, characters, opaque, spacing);
            break;
        }
        case 0x0F43: { // StretchDIB
            std::uint32_t rop = p.u32le();
            // The colour usage word, which this record does not use.
            p.u16le();
            // The source rectangle, then the destination, each given as height, width, y, x.
            double srcH = p.s16le(), srcW = p.s16le(), srcY = p.s16le(), srcX = p.s16le();
            double dstH = p.s16le(), dstW = p.s16le(), dstY = p.s16le(), dstX = p.s16le();
            drawBitmap(canvas, p, false, QRectF(dstX, dstY, dstW, dstH), QRectF(srcX, srcY, srcW, srcH), rop);
            break;
        }
        case 0x0B41: case 0x0B23: { // (DIB)StretchBlt; without a bitmap, a reserved word follows the operation
            std::uint32_t rop = p.u32le();
            // With a bitmap the fields take 20 bytes and the bitmap follows. Without one, a
            // reserved word makes them exactly 22, so a record of exactly 22 parameter bytes is
            // read as having no bitmap.
            bool bitmap = paramBytes_ != 22;
            if (!bitmap)
                p.u16le();
            double srcH = p.s16le(), srcW = p.s16le(), srcY = p.s16le(), srcX = p.s16le();
            double dstH = p.s16le(), dstW = p.s16le(), dstY = p.s16le(), dstX = p.s16le();
            if (!bitmap)
                canvas.blit(QRectF(dstX, dstY, dstW, dstH), nullptr, {}, rop);
            else
                drawBitmap(canvas, p, function == 0x0B23, QRectF(dstX, dstY, dstW, dstH), QRectF(srcX, srcY, srcW, srcH), rop);
            break;
        }
        case 0x0940: case 0x0922: { // (DIB)BitBlt; without a bitmap, a reserved word follows the operation
            std::uint32_t rop = p.u32le();
            // Without a bitmap the fields take 18 bytes: the operation, the reserved word and six
            // coordinates.
            bool bitmap = paramBytes_ != 18;
            if (!bitmap)
                p.u16le();
            // BitBlt has one size for both rectangles, so the source takes the destination's width
            // and height.
            double srcY = p.s16le(), srcX = p.s16le(), height = p.s16le(), width = p.s16le();
            double dstY = p.s16le(), dstX = p.s16le();
            if (!bitmap)
                canvas.blit(QRectF(dstX, dstY, width, height), nullptr, {}, rop);
            else
                drawBitmap(canvas, p, function == 0x0922, QRectF(dstX, dstY, width, height), QRectF(srcX, srcY, width, height), rop);
            break;
        }
        default: break;
        }
    }

    // An out-of-range index does nothing; palettes, regions and empty slots are none of the three
    // alternatives, so they leave dc unchanged.
    void select(DeviceContext& dc, std::uint16_t index)
    {
        if (index >= objects_.size())
            return;
        const GdiObject& object = objects_[index].object;
        if (auto* pen = std::get_if<LogicalPen>(&object))
            dc.pen = *pen;
        else if (auto* brush = std::get_if<LogicalBrush>(&object))
            dc.brush = *brush;
        else if (auto* font = std::get_if<LogicalFont>(&object))
            dc.font = *font;
    }

    // The bitmap that follows the fields read of the record so far.
    SourceReader bitmapAfter(const ByteReader& p) const
    {
        // The offset is the record's start plus what its fields have used. The bitmap is read from
        // the source itself, not limited to the 22 bytes held, but it cannot go past the end of
        // the record.
        return SourceReader(input_.source, paramsAt_ + p.position(), paramBytes_ - p.position());
    }

    // The bitmap that follows, a packed device-independent one or a device bitmap, onto the target. A
    // monochrome device bitmap draws in the text and background colours; one that cannot be read leaves
    // only the operations that need no source.
    void drawBitmap(Canvas& canvas, ByteReader& p, bool device, QRectF target, QRectF source, std::uint32_t rop)
    {
        // The measuring pass needs only where the bitmap lands, so nothing is decoded or charged.
        if (canvas.measuring()) {
            canvas.cover(target);
            return;
        }
        if (device) {
            // BytesRead holds the whole of the device-bitmap records, so the rest of the held
            // bytes is the bitmap.
            std::size_t size = p.remaining();
            const std::uint8_t* data = p.take(size);
            canvas.charge(DeviceBitmapArea(ByteReader(data, size)));
            std::optional<DeviceBitmap> bitmap = ReadDeviceBitmap(ByteReader(data, size), 10);
            if (!bitmap) {
                canvas.blit(target, nullptr, source, rop);
                return;
            }
            if (bitmap->monochrome)
                bitmap->image.setColorTable({canvas.dc().textColour.rgb(), canvas.dc().backColour.rgb()});
            Dib dib{bitmap->image, false, bitmap->image.size(), QRectF(bitmap->image.rect())};
            canvas.blit(target, &dib, source, rop);
            return;
        }
        SourceReader block = bitmapAfter(p);
        canvas.charge(DibArea(block));
        // The callback gets the bitmap's size and row order. It flips a bottom-up source, then
        // asks the canvas what to hold of the bitmap for this target: a source with top 10 and
        // height 20 in a 100-row bitmap becomes top 70.
        Dib dib = ReadPackedDib(block, [&](QSize size, bool bottomUp) {
            if (bottomUp)
                source.moveTop(size.height() - source.top() - source.height());
            return canvas.bitmapHolding(target, source, size, rop);
        });
        canvas.blit(target, &dib, source, rop);
    }

    // A brush that repeats the packed bitmap that follows; for a plain pattern only where the bytes are a bitmap.
    GdiObject patternBrush(Canvas& canvas, const ByteReader& p, bool plain) const
    {
        SourceReader block = bitmapAfter(p);
        canvas.charge(DibArea(block));
        // Every style other than the plain pattern is read as a packed bitmap.
        if (!plain)
            return canvas.keep(PackedPatternBrush(block, canvas.pictureSize()));
        std::optional<LogicalBrush> brush = PlainPatternBrush(block, canvas.pictureSize());
        // A plain pattern that is not a bitmap still fills a slot, as an empty object, so the
        // later indices keep their places.
        return brush ? GdiObject(canvas.keep(*brush)) : GdiObject(std::monostate{});
    }

    // A brush that repeats a device bitmap; one of a depth that cannot be read stands in as grey.
    static GdiObject devicePatternBrush(Canvas& canvas, ByteReader& p)
    {
        std::size_t size = p.remaining();
        const std::uint8_t* data = p.take(size);
        canvas.charge(DeviceBitmapArea(ByteReader(data, size)));
        std::optional<LogicalBrush> brush = DevicePatternBrush(ByteReader(data, size));
        return brush ? canvas.keep(*brush) : LogicalBrush{QBrush(Qt::gray), {}};
    }

    // A default Slot is empty and free, which is how a fresh table and a deleted slot both look.
    struct Slot {
        GdiObject object;
        bool used = false;
    };

    const PictureInput& input_;
    SourceReader in_;
    // Units per inch from the placeable header; play reads it only when that header is present.
    int inch_ = 1440;
    std::uint64_t recordsAt_ = 0;
    std::uint64_t paramsAt_ = 0, paramBytes_ = 0; // the record being played
    std::vector<Slot> objects_;
};

// ---- Enhanced metafiles

// Text options.
constexpr std::uint32_t kOpaque = 0x2;
// kNoRectangle and kSmallCharacters apply to the compact text record; kVerticalSpacing makes the
// spacing table hold pairs.
constexpr std::uint32_t kNoRectangle = 0x100;
constexpr std::uint32_t kSmallCharacters = 0x200;
constexpr std::uint32_t kVerticalSpacing = 0x2000;

// How much of a record of length bytes the player reads at once. Records that carry bitmaps where their
// fields say (StretchDIBits, BitBlt, StretchBlt and the two pattern brushes) give their fields, the most of
// which are StretchBlt's, and their bitmaps are read in pieces; records the player does not know are
// skipped unread. Every record the player plays is listed here.
std::uint64_t RecordBytesRead(std::uint32_t kind, std::uint64_t length)
{
    // The held bytes include the 8-byte record header, so offsets in a record, which count from
    // its start, can serve as reader positions. A BitBlt record of 5000 bytes, for example, is
    // held as 108, and its bitmap is read through bitmap().
    switch (kind) {
    case 76: case 77: case 81: case 93: case 94:
        // 108 bytes: header (8), bounds (16), destination (16), operation (4), source origin (8),
        // transform (24), background colour and colour usage (8), bitmap offsets and sizes (16)
        // and StretchBlt's source size (8).
        return std::min<std::uint64_t>(length, 108);
    case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 15: case 17:
    case 18: case 19: case 20: case 22: case 24: case 25: case 26: case 27: case 29: case 30: case 33: case 34:
    case 35: case 36:
    case 37: case 38: case 39: case 40: case 42: case 43: case 44: case 45: case 46: case 47: case 54: case 59:
    case 60: case 61: case 62: case 63: case 64: case 68: case 75: case 82: case 83: case 84: case 85: case 86:
    case 67:
    case 87: case 88: case 89: case 90: case 91: case 95: case 108: case 118:
        return length;
    // Unknown kinds hold only their header, which is skipped before play's switch ignores them.
    default: return 8;
    }
}

// Plays an enhanced metafile. play reads the header, sets up a single canvas and walks the records
// once. objects_ is indexed by the records' own object numbers, and select picks stock objects by
// the index's high bit. recordAt_ and recordLength_ locate the current record, so bitmaps and text
// can be found by their offsets, and canvas_ lets bitmap() charge for what it reads.
class EmfPlayer {
public:
    explicit EmfPlayer(const PictureInput& input) : input_(input), in_(input.source) {}

    QImage play()
    {
        std::uint32_t type = in_.u32le();
        std::uint32_t size = in_.u32le();
        // Type 1, with a declared header size of at least 88 bytes that fits in the file.
        if (type != 1 || size < 88 || size > in_.size())
            Fail("not an enhanced metafile");
        // The fields read here; extensions after them are left unread.
        constexpr std::uint64_t kHeaderFieldBytes = 80;
        // After the type and size: bounds, frame, signature, version, byte count, record count,
        // handle count, reserved word, description length and offset, palette count, and the
        // device and millimetre sizes, 80 bytes in all.
        ByteReader header(in_.take(kHeaderFieldBytes), kHeaderFieldBytes);
        QRectF bounds = Rect(header);
        QRectF frame = Rect(header); // hundredths of a millimetre
        header.skip(4 + 4 + 4 + 4);
        // The handle count sizes the object table; store and select ignore indices beyond it.
        objects_.resize(header.u16le());
        header.skip(2 + 4 + 4 + 4);
        double deviceX = header.s32le(), deviceY = header.s32le();
        double millimetresX = header.s32le(), millimetresY = header.s32le();
        // The records start at the declared header size, past any extension bytes.
        in_.seek(size);

        // Device pixels per millimetre: 96 an inch unless all four device fields are positive. A
        // device 1920 pixels and 508 millimetres wide gives about 3.78.
        QPointF perMillimetre(96 / 25.4, 96 / 25.4);
        if (deviceX > 0 && deviceY > 0 && millimetresX > 0 && millimetresY > 0)
            perMillimetre = QPointF(deviceX / millimetresX, deviceY / millimetresY);
        // The frame converted from hundredths of a millimetre to device pixels: a frame 2540 wide
        // is 25.4 mm, which is 96 pixels at the default.
        QRectF picture(frame.left() / 100 * perMillimetre.x(), frame.top() / 100 * perMillimetre.y(),
                       frame.width() / 100 * perMillimetre.x(), frame.height() / 100 * perMillimetre.y());
        // The natural size always uses 96 an inch, whatever the device says.
        QSizeF natural(frame.width() / 100 * 96 / 25.4, frame.height() / 100 * 96 / 25.4);
        // The negated test also catches NaN. A frame this small falls back to the bounds, which
        // are inclusive, so bounds from 0 to 99 become 100 wide.
        if (!(picture.width() >= 1 && picture.height() >= 1)) {
            picture = bounds.adjusted(0, 0, 1, 1);
            natural = picture.size();
        }
        const Drawing drawing = DrawingFor(input_, natural);
        Canvas canvas(drawing.size, picture);
        canvas.setDevicePixelsPerMillimetre(perMillimetre);
        // Valid only during this call: it points at the local canvas, for bitmap() to charge.
        canvas_ = &canvas;

        // Only the end-of-file record shows that the whole picture was drawn.
        for (;;) {
            // Eight bytes is a record's kind and length.
            if (in_.remaining() < 8)
                Fail("truncated metafile");
            std::uint32_t kind = in_.u32le();
            std::uint32_t length = in_.u32le();
            if (length < 8)
                Fail("damaged record");
            // length - 8 cannot wrap here because length was checked just before.
            if (length - 8 > in_.remaining())
                Fail("truncated metafile");
            // Kind 14 is the end-of-file record and the only normal way out of the loop.
            if (kind == 14)
                break;
            recordAt_ = in_.position() - 8;
            recordLength_ = length;
            std::uint64_t held = RecordBytesRead(kind, length);
            // Rewinds to the record's start so that the reader holds the header too and record
            // offsets are positions in it; skip(8) then puts it at the first field.
            in_.seek(recordAt_);
            ByteReader record(in_.take(held), std::size_t(held));
            record.skip(8);
            play(canvas, kind, record);
            // Steps on by the full declared length, whatever play read.
            in_.seek(recordAt_ + length);
        }
        return Kept(canvas.finish(), drawing.part);
    }

private:
    // Four signed 32-bit values: left, top, right, bottom. A reversed rectangle keeps its negative
    // size until it is normalised.
    static QRectF Rect(ByteReader& p)
    {
        double left = p.s32le(), top = p.s32le(), right = p.s32le(), bottom = p.s32le();
        return QRectF(QPointF(left, top), QPointF(right, bottom));
    }
    static QPointF Point(ByteReader& p)
    {
        double x = p.s32le();
        return QPointF(x, p.s32le());
    }
    // The 16-bit point form used by the compact poly records.
    static QPointF ShortPoint(ByteReader& p)
    {
        double x = p.s16le();
        return QPointF(x, p.s16le());
    }

    static QPolygonF Points(ByteReader& p, std::uint32_t count, bool shortPoints)
    {
        // Checked before reserving, at 4 or 8 bytes a point.
        if (std::uint64_t(count) * (shortPoints ? 4 : 8) > p.remaining())
            Fail("damaged point list");
        QPolygonF polygon;
        polygon.reserve(int(count));
        for (std::uint32_t i = 0; i < count; ++i)
            polygon << (shortPoints ? ShortPoint(p) : Point(p));
        return polygon;
    }

    // Six floats in QTransform's order. A single value that is not finite or exceeds a million in
    // size rejects the whole matrix, and the callers then keep the old one.
    static std::optional<QTransform> Transform(ByteReader& p)
    {
        double m[6];
        for (double& value : m) {
            value = p.f32le();
            if (!std::isfinite(value) || std::abs(value) > 1e6)
                return std::nullopt;
        }
        return QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
    }

    GdiObject* slot(std::uint32_t index)
    {
        // An out-of-range index gives null, which store and select treat as no slot.
        return index < objects_.size() ? &objects_[index] : nullptr;
    }

    void store(std::uint32_t index, GdiObject object)
    {
        if (GdiObject* target = slot(index))
            *target = std::move(object);
    }

    void select(DeviceContext& dc, std::uint32_t index)
    {
        // The high bit marks a stock object: 0 to 5 are brushes from white to black plus an empty
        // one, 6 to 8 are pens, and 10 to 17 select the default font. 9 and anything above 17
        // change nothing.
        if (index & 0x80000000u) {
            switch (index & 0x7fffffffu) {
            case 0: dc.brush = {QBrush(Qt::white), {}}; break;
            case 1: dc.brush = {QBrush(QColor(0xc0, 0xc0, 0xc0)), {}}; break;
            case 2: dc.brush = {QBrush(QColor(0x80, 0x80, 0x80)), {}}; break;
            case 3: dc.brush = {QBrush(QColor(0x40, 0x40, 0x40)), {}}; break;
            case 4: dc.brush = {QBrush(Qt::black), {}}; break;
            case 5: dc.brush = {QBrush(Qt::NoBrush), {}}; break;
            case 6: dc.pen = LogicalPen{0, 0, QColor(Qt::white), false}; break;
            case 7: dc.pen = LogicalPen{}; break;
            case 8: dc.pen = LogicalPen{5, 0, QColor(Qt::black), false}; break;
            default: if ((index & 0x7fffffffu) >= 10 && (index & 0x7fffffffu) <= 17) dc.font = LogicalFont{}; break;
            }
            return;
        }
        GdiObject* object = slot(index);
        if (!object)
            return;
        if (auto* pen = std::get_if<LogicalPen>(object))
            dc.pen = *pen;
        else if (auto* brush = std::get_if<LogicalBrush>(object))
            dc.brush = *brush;
        else if (auto* font = std::get_if<LogicalFont>(object))
            dc.font = *font;
    }

    // Inside a path bracket geometry is collected; outside it is drawn at once.
    void shape(Canvas& canvas, const QPainterPath& path, bool filled)
    {
        // Between beginPath and endPath nothing is drawn: the figure joins the open path and is
        // drawn by a later fill or stroke record.
        if (canvas.pathOpen()) {
            canvas.addToPath(path);
            return;
        }
        filled ? canvas.fillAndStroke(path) : canvas.stroke(path);
    }

    void polyline(Canvas& canvas, const QPolygonF& points, bool fromCurrent, bool bezier, bool closed)
    {
        // An empty list draws nothing and leaves the position as it was.
        if (points.isEmpty())
            return;
        QPainterPath path;
        int first = 0;
        // The forms that start at the current position use every point as a target; the others
        // move to their first point.
        if (fromCurrent) {
            path.moveTo(canvas.dc().position);
        } else {
            path.moveTo(points[0]);
            first = 1;
        }
        // Béziers take three points a curve and drop any leftover: 7 points give a start and two
        // curves, and 6 points from the current position also give two.
        if (bezier) {
            for (int i = first; i + 2 < points.size(); i += 3)
                path.cubicTo(points[i], points[i + 1], points[i + 2]);
        } else {
            for (int i = first; i < points.size(); ++i)
                path.lineTo(points[i]);
        }
        if (closed)
            path.closeSubpath();
        // Only the forms that start at the current position move it, to their last point.
        if (fromCurrent)
            canvas.dc().position = points.back();
        if (canvas.pathOpen()) {
            // In a path bracket the figure is added rather than drawn, together with whether it
            // starts from the current position.
            canvas.addToPath(path, fromCurrent);
            return;
        }
        closed ? canvas.fillAndStroke(path) : canvas.stroke(path);
    }

    void polyPoly(Canvas& canvas, ByteReader& p, bool shortPoints, bool closed)
    {
        // The bounds rectangle is read and ignored.
        Rect(p);
        std::uint32_t polygons = p.u32le();
        std::uint32_t total = p.u32le();
        // The counts are checked against the bytes left before the vector is sized, so a huge
        // polygon count cannot allocate.
        if (std::uint64_t(polygons) * 4 > p.remaining())
            Fail("damaged polygon list");
        std::vector<std::uint32_t> counts(polygons);
        std::uint64_t sum = 0;
        for (auto& count : counts)
            sum += count = p.u32le();
        // The polygons' counts must add up to the stated total; a mismatch fails instead of
        // drawing part of the set.
        if (sum != total)
            Fail("damaged polygon list");
        QPainterPath path;
        for (std::uint32_t count : counts) {
            path.addPolygon(Points(p, count, shortPoints));
            if (closed)
                path.closeSubpath();
        }
        shape(canvas, path, closed);
    }

    // The header (with any colour table) and the pixels of a bitmap the record holds, charged for.
    std::pair<SourceReader, SourceReader> bitmap(std::uint32_t bmiAt, std::uint32_t bmiSize, std::uint32_t bitsAt,
                                                 std::uint32_t bitsSize)
    {
        // Offsets count from the record's start and must lie within its length; the sums are taken
        // in 64 bits so they cannot wrap past the test. A bitmap header smaller than 12 bytes is
        // refused.
        if (bmiSize < 12 || std::uint64_t(bmiAt) + bmiSize > recordLength_
            || std::uint64_t(bitsAt) + bitsSize > recordLength_)
            Fail("bitmap outside its record");
        // Both readers read the source directly, not the held bytes, so a bitmap of any size in a
        // record can be reached.
        SourceReader info(input_.source, recordAt_ + bmiAt, bmiSize);
        canvas_->charge(DibArea(info));
        return {info, SourceReader(input_.source, recordAt_ + bitsAt, bitsSize)};
    }

    // The part source of the record's bitmap drawn onto target; on a bottom-up bitmap the rows of a source
    // from the bottom count from the bottom.
    void drawBitmap(Canvas& canvas, QRectF target, QRectF source, bool fromBottom, std::uint32_t rop,
                    std::uint32_t bmiAt, std::uint32_t bmiSize, std::uint32_t bitsAt, std::uint32_t bitsSize)
    {
        auto [info, bits] = bitmap(bmiAt, bmiSize, bitsAt, bitsSize);
        Dib picture = ReadDib(info, bits, [&](QSize size, bool bottomUp) {
            // Only StretchDIBits passes fromBottom, and only there are a bottom-up bitmap's source
            // rows flipped: top 10 with height 20 in 100 rows becomes top 70.
            if (fromBottom && bottomUp)
                source.moveTop(size.height() - source.top() - source.height());
            return canvas.bitmapHolding(target, source, size, rop);
        });
        canvas.blit(target, &picture, source, rop);
    }

    // The characters as the font reads them; the spacing of 8-bit text comes back an entry a character.
    static QString TextString(ByteReader& p, std::uint32_t count, bool wide, const LogicalFont& font,
                              std::vector<double>* spacing)
    {
        // Two bytes a character for wide text; count is widened first so the product cannot
        // overflow.
        std::uint64_t bytes = std::uint64_t(count) * (wide ? 2 : 1);
        if (bytes > p.remaining())
            Fail("text outside its record");
        const std::uint8_t* data = p.take(bytes);
        if (!wide)
            return DecodeText(data, count, font.charset, font.face, spacing);
        QString string(qsizetype(count), QChar(u' '));
        // Wide text is little-endian UTF-16 code units copied one by one, and the spacing table is
        // left as it is.
        for (std::uint32_t i = 0; i < count; ++i)
            string[qsizetype(i)] = QChar(char16_t(data[2 * i] | (data[2 * i + 1] << 8)));
        return ShowSymbols(string, font.face);
    }

    // The distance from each character's cell to the next; with vertical spacing too, the entries come in
    // pairs. A table that is not inside the record is no table.
    static std::vector<double> Spacing(ByteReader& p, std::uint32_t at, std::uint32_t count, bool pairs)
    {
        // The entry count is widened to 64 bits before it is multiplied.
        std::uint64_t entries = std::uint64_t(count) * (pairs ? 2 : 1);
        std::vector<double> spacing;
        // An offset of zero or no characters means no table. The size test subtracts only after at
        // is known to fit within the record, so it cannot wrap.
        if (at == 0 || count == 0 || at > p.size() || entries * 4 > p.size() - at)
            return spacing;
        // p holds the whole record from its header, so the record's offset is a position in it.
        p.seek(at);
        for (std::uint64_t i = 0; i < entries; ++i) {
            double value = p.s32le();
            // With pairs only the even entries are kept: 3 characters read 6 entries and keep
            // entries 0, 2 and 4.
            if (!pairs || i % 2 == 0)
                spacing.push_back(value);
        }
        return spacing;
    }

    void text(Canvas& canvas, ByteReader& p, bool wide)
    {
        // Bounds are ignored, then three 32-bit words go unread.
        Rect(p);
        p.skip(4 + 4 + 4); // graphics mode, scales
        QPointF at = Point(p);
        std::uint32_t count = p.u32le();
        std::uint32_t offset = p.u32le();
        std::uint32_t options = p.u32le();
        // The rectangle is always present in this record; only the opaque option paints it.
        QRectF rectangle = Rect(p);
        std::uint32_t spacingAt = p.u32le();
        std::optional<QRectF> opaque;
        if (options & kOpaque)
            opaque = rectangle.normalized();
        // Spacing moves p, so the string is then found by its own offset and not by where p was.
        std::vector<double> spacing = Spacing(p, spacingAt, count, options & kVerticalSpacing);
        QString string;
        // With no characters the offset goes unchecked, and an empty string still reaches the
        // canvas together with any opaque rectangle.
        if (count > 0) {
            if (offset > p.size())
                Fail("text outside its record");
            p.seek(offset);
            string = TextString(p, count, wide, canvas.dc().font, &spacing);
        }
        canvas.text(at, string, opaque, spacing);
    }

    // The compact text record: no spacing table, the rectangle only when the options ask for it, and
    // one byte a character when they say so.
    void smallText(Canvas& canvas, ByteReader& p)
    {
        // The fields come in a different order than in the full text record: point, count and
        // options come before the three unread words.
        QPointF at = Point(p);
        std::uint32_t count = p.u32le();
        std::uint32_t options = p.u32le();
        p.skip(4 + 4 + 4); // graphics mode, scales
        std::optional<QRectF> opaque;
        if (!(options & kNoRectangle)) {
            QRectF rectangle = Rect(p);
            if (options & kOpaque)
                opaque = rectangle.normalized();
        }
        // The characters follow the fields directly; without kSmallCharacters each one takes 16
        // bits.
        QString string = TextString(p, count, !(options & kSmallCharacters), canvas.dc().font, nullptr);
        canvas.text(at, string, opaque);
    }

    // Gradient fills: vertices with 16-bit colours, then rectangles blended left to right or top to
    // bottom, or triangles blended between their corners.
    void gradientFill(Canvas& canvas, ByteReader& p)
    {
        // Bounds are ignored. Modes 0 and 1 are rectangles blended along x and along y, and mode 2
        // is triangles.
        Rect(p);
        std::uint32_t vertexCount = p.u32le();
        std::uint32_t shapeCount = p.u32le();
        std::uint32_t mode = p.u32le();
        // Each vertex takes 16 bytes, two 32-bit coordinates and four 16-bit channels, and the
        // total is checked before reserving.
        if (mode > 2 || std::uint64_t(vertexCount) * 16 > p.remaining())
            Fail("damaged gradient fill");
        std::vector<std::pair<QPointF, QColor>> vertices;
        vertices.reserve(vertexCount);
        for (std::uint32_t i = 0; i < vertexCount; ++i) {
            QPointF at = Point(p);
            // Only each channel's high byte is kept: 0xFF00 becomes 255 and 0x80FF becomes 128.
            int red = p.u16le() >> 8, green = p.u16le() >> 8, blue = p.u16le() >> 8;
            p.u16le(); // alpha, which a gradient fill does not blend with
            vertices.emplace_back(at, QColor(red, green, blue));
        }
        int corners = mode == 2 ? 3 : 2;
        // Rectangles name two vertices and triangles three, at four bytes each; the whole product
        // is checked in 64 bits.
        if (std::uint64_t(shapeCount) * std::uint64_t(corners) * 4 > p.remaining())
            Fail("damaged gradient fill");
        for (std::uint32_t s = 0; s < shapeCount; ++s) {
            std::array<std::uint32_t, 3> index{};
            for (int c = 0; c < corners; ++c)
                index[std::size_t(c)] = p.u32le();
            // A shape that names a missing vertex is skipped, and the other shapes are still
            // drawn.
            if (std::any_of(index.begin(), index.begin() + corners, [&](std::uint32_t i) { return i >= vertexCount; }))
                continue;
            const auto& a = vertices[index[0]];
            const auto& b = vertices[index[1]];
            if (mode == 2) {
                const auto& c = vertices[index[2]];
                canvas.shadeTriangle({a.first, b.first, c.first}, {a.second, b.second, c.second});
                continue;
            }
            // The two vertices are opposite corners. The colours blend from the first toward the
            // second along one axis only, so they stay constant across the other.
            QRectF box = QRectF(a.first, b.first).normalized();
            // With mode 0 and corners (0,0) and (100,50), the blend runs from (0,0) to (100,0).
            QLinearGradient blend(a.first, mode == 0 ? QPointF(b.first.x(), a.first.y()) : QPointF(a.first.x(), b.first.y()));
            blend.setColorAt(0, a.second);
            blend.setColorAt(1, b.second);
            QPainterPath area;
            area.addRect(box);
            canvas.fillWith(area, QBrush(blend));
        }
    }

    void play(Canvas& canvas, std::uint32_t kind, ByteReader& p)
    {
        DeviceContext& dc = canvas.dc();
        switch (kind) {
        // Kinds 85 to 89 are the 16-bit forms of 2 to 6, and subtracting 83 maps them onto the
        // same bases: 2 Bézier, 3 closed, 4 open lines, 5 Bézier and 6 lines from the current
        // position.
        case 2: case 3: case 4: case 5: case 6:
        case 85: case 86: case 87: case 88: case 89: {
            bool shortPoints = kind >= 85;
            int base = shortPoints ? int(kind) - 83 : int(kind);
            Rect(p);
            std::uint32_t count = p.u32le();
            QPolygonF points = Points(p, count, shortPoints);
            polyline(canvas, points, base == 5 || base == 6, base == 2 || base == 5, base == 3);
            break;
        }
        case 7: polyPoly(canvas, p, false, false); break;
        case 8: polyPoly(canvas, p, false, true); break;
        case 90: polyPoly(canvas, p, true, false); break;
        case 91: polyPoly(canvas, p, true, true); break;
        // Extents are read x first, unlike in the old format.
        case 9: { double x = p.s32le(); dc.windowExt = QPointF(x, p.s32le()); break; }
        case 10: dc.windowOrg = Point(p); break;
        case 11: { double x = p.s32le(); dc.viewportExt = QPointF(x, p.s32le()); break; }
        case 12: dc.viewportOrg = Point(p); break;
        // A pixel is a one-unit square in the record's colour.
        case 15: {
            QPointF at = Point(p);
            QPainterPath pixel;
            pixel.addRect(QRectF(at, QSizeF(1, 1)));
            canvas.fillWith(pixel, ColourRef(p.u32le()));
            break;
        }
        case 17: dc.mapMode = int(p.u32le()); break;
        case 18: dc.opaqueBack = p.u32le() == 2; break;
        case 20: SetMix(dc, int(p.u32le())); break;
        case 19: dc.fillRule = p.u32le() == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
        case 22: dc.textAlign = p.u32le(); break;
        case 24: dc.textColour = ColourRef(p.u32le()); break;
        case 25: dc.backColour = ColourRef(p.u32le()); break;
        // Moving also starts a new figure in an open path.
        case 27: dc.position = Point(p); canvas.pathMoveTo(dc.position); break;
        case 30: canvas.intersectClip(Rect(p)); break;
        case 29: canvas.excludeClip(Rect(p)); break;
        case 26: canvas.offsetClip(Point(p)); break;
        case 33: canvas.save(); break;
        case 34: canvas.restore(p.s32le()); break;
        case 35: if (auto t = Transform(p)) dc.world = *t; break;
        case 36: {
            std::optional<QTransform> t = Transform(p);
            std::uint32_t mode = p.u32le();
            // Mode 1 resets to the identity even when the matrix could not be read. Mode 2 puts
            // the new matrix first in Qt's product, which applies it before the current transform;
            // mode 3 applies it after, and mode 4 replaces it. Any other mode, or a matrix that
            // could not be read, keeps the current transform.
            if (mode == 1)
                dc.world = QTransform();
            else if (t && mode == 2)
                dc.world = *t * dc.world;
            else if (t && mode == 3)
                dc.world = dc.world * *t;
            else if (t && mode == 4)
                dc.world = *t;
            break;
        }
        case 37: select(dc, p.u32le()); break;
        case 38: {
            std::uint32_t index = p.u32le();
            LogicalPen pen;
            pen.style = int(p.u32le());
            // The width is the x of a point whose y is skipped.
            pen.width = p.s32le();
            p.s32le();
            pen.colour = ColourRef(p.u32le());
            store(index, pen);
            break;
        }
        case 95: {
            std::uint32_t index = p.u32le();
            // Skips four 32-bit words that the pen does not use.
            p.skip(16);
            LogicalPen pen;
            // Only the low 20 bits of the style are kept.
            pen.style = int(p.u32le() & 0xFFFFF);
            pen.width = p.u32le();
            pen.extended = true;
            if (p.u32le() == 1) // a pen whose brush is hollow draws nothing
                pen.style = 5;
            pen.colour = ColourRef(p.u32le());
            store(index, pen);
            break;
        }
        case 39: {
            std::uint32_t index = p.u32le();
            int style = int(p.u32le());
            QColor colour = ColourRef(p.u32le());
            // The hatch is the fourth field.
            store(index, MakeBrush(style, colour, int(p.u32le())));
            break;
        }
        case 93: case 94: { // monochrome and DIB pattern brushes
            std::uint32_t index = p.u32le();
            p.u32le(); // colour usage: a colour table holds colours
            std::uint32_t bmiAt = p.u32le(), bmiSize = p.u32le(), bitsAt = p.u32le(), bitsSize = p.u32le();
            auto [info, bits] = bitmap(bmiAt, bmiSize, bitsAt, bitsSize);
            // Kind 93 draws in monochrome colours and kind 94 in the bitmap's own colours.
            PatternColours colours = kind == 93 ? PatternColours::Monochrome : PatternColours::Own;
            store(index, canvas.keep(PatternBrush(info, bits, colours, canvas.pictureSize())));
            break;
        }
        case 82: {
            std::uint32_t index = p.u32le();
            LogicalFont font;
            font.height = p.s32le();
            font.width = p.s32le();
            font.escapement = p.s32le();
            p.s32le();
            font.weight = p.s32le();
            font.italic = p.u8(), font.underline = p.u8(), font.strikeOut = p.u8();
            font.charset = p.u8();
            p.skip(4);
            // The face is 32 UTF-16 units and ends at the first zero unit.
            const std::uint8_t* face = p.take(64);
            for (int i = 0; i < 32 && (face[2 * i] | face[2 * i + 1]); ++i)
                font.face += QChar(char16_t(face[2 * i] | (face[2 * i + 1] << 8)));
            store(index, font);
            break;
        }
        // Deleting leaves an empty object in the slot, which select then ignores.
        case 40: store(p.u32le(), std::monostate{}); break;
        case 42: { QRectF box = Rect(p); QPainterPath path; path.addEllipse(box.normalized()); shape(canvas, path, true); break; }
        case 43: { QRectF box = Rect(p); QPainterPath path; path.addRect(box.normalized()); shape(canvas, path, true); break; }
        case 44: {
            QRectF box = Rect(p);
            // The corner width and height are diameters, halved here to radii.
            double w = p.s32le(), h = p.s32le();
            QPainterPath path;
            path.addRoundedRect(box.normalized(), w / 2, h / 2);
            shape(canvas, path, true);
            break;
        }
        case 45: case 46: case 47: {
            QRectF box = Rect(p);
            // Unlike in the old format, the box comes first and the start point before the end.
            QPointF start = Point(p), end = Point(p);
            int arcKind = kind == 45 ? 0 : kind == 47 ? 2 : 1;
            shape(canvas, ArcPath(box, start, end, arcKind), arcKind != 0);
            break;
        }
        case 54: {
            QPointF to = Point(p);
            // In a path bracket the line joins the path, and the position is updated here.
            if (canvas.pathOpen()) {
                canvas.pathLineTo(to);
                dc.position = to;
            } else {
                canvas.lineTo(to);
            }
            break;
        }
        case 59: canvas.beginPath(); break;
        case 60: canvas.endPath(); break;
        case 61: canvas.closeFigure(); break;
        case 68: canvas.abortPath(); break;
        // takeClosedPath hands over the path built between beginPath and endPath.
        case 62: canvas.fill(canvas.takeClosedPath()); break;
        case 63: canvas.fillAndStroke(canvas.takeClosedPath()); break;
        case 64: canvas.stroke(canvas.takeClosedPath()); break;
        case 67: canvas.selectClipPath(p.u32le()); break;
        case 75: {
            std::uint32_t size = p.u32le();
            // Only mode 5 with an empty region resets the clip; any other region selection is
            // ignored.
            if (p.u32le() == 5 && size == 0)
                canvas.resetClip();
            break;
        }
        case 83: text(canvas, p, false); break;
        case 84: text(canvas, p, true); break;
        case 108: smallText(canvas, p); break;
        case 118: gradientFill(canvas, p); break;
        case 81: { // StretchDIBits
            Rect(p);
            // The destination corner, then the source rectangle, then the bitmap offsets and
            // sizes; the colour usage is skipped, and the destination size comes last.
            double x = p.s32le(), y = p.s32le(), sx = p.s32le(), sy = p.s32le(), sw = p.s32le(), sh = p.s32le();
            std::uint32_t bmiAt = p.u32le(), bmiSize = p.u32le(), bitsAt = p.u32le(), bitsSize = p.u32le();
            p.u32le();
            std::uint32_t rop = p.u32le();
            double w = p.s32le(), h = p.s32le();
            drawBitmap(canvas, QRectF(x, y, w, h), QRectF(sx, sy, sw, sh), true, rop, bmiAt, bmiSize, bitsAt, bitsSize);
            break;
        }
        case 76: case 77: { // BitBlt, StretchBlt
            Rect(p);
            double x = p.s32le(), y = p.s32le(), w = p.s32le(), h = p.s32le();
            std::uint32_t rop = p.u32le();
            double sx = p.s32le(), sy = p.s32le();
            // Skips the source transform, the background colour and the colour usage.
            p.skip(24 + 4 + 4);
            std::uint32_t bmiAt = p.u32le(), bmiSize = p.u32le(), bitsAt = p.u32le(), bitsSize = p.u32le();
            // BitBlt copies at the destination's size; StretchBlt gives its own source size after
            // the bitmap fields.
            double sw = w, sh = h;
            if (kind == 77) {
                sw = p.s32le();
                sh = p.s32le();
            }
            // Without a bitmap header the blit uses only the pattern and the destination.
            if (bmiSize == 0) {
                canvas.blit(QRectF(x, y, w, h), nullptr, {}, rop);
                break;
            }
            drawBitmap(canvas, QRectF(x, y, w, h), QRectF(sx, sy, sw, sh), false, rop, bmiAt, bmiSize, bitsAt, bitsSize);
            break;
        }
        default: break;
        }
    }

    const PictureInput& input_;
    SourceReader in_;
    Canvas* canvas_ = nullptr;
    std::uint64_t recordAt_ = 0, recordLength_ = 0; // the record being played
    // Indexed by the records' object numbers and never grown, so numbers beyond the header's count
    // are dropped.
    std::vector<GdiObject> objects_;
};

} // namespace

QImage ReadMetafile(const PictureInput& input)
{
    // At most 44 bytes are read; a shorter input cannot be enhanced and goes to the old player.
    const QByteArray head = input.source.head(44);
    ByteReader probe(head);
    if (probe.size() >= 44) {
        probe.seek(40);
        // The enhanced signature sits at byte 40, after the type, size, bounds and frame. Anything
        // else, a placeable header included, is tried as an old metafile, whose player fails on a
        // header it does not accept.
        if (probe.u32le() == 0x464D4520)
            return EmfPlayer(input).play();
    }
    return WmfPlayer(input).play();
}

} // namespace pictures
