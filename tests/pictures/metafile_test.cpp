#include <gtest/gtest.h>

#include <cstdint>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include <QFontDatabase>

#include "pictures/PictureReaders.h"
#include "support/LargePictures.h"
#include "support/MemoryCap.h"
#include "support/PictureLoadErrorOf.h"
#include "support/TempDir.h"

// Metafile records drawn the way Windows draws them: raster operations, text (opaque rectangles,
// spacing, character sets, the Symbol font), pens, brushes, and old metafiles that do not say their size.
// Every picture is built here record by record; 96x48 pixels, one logical unit a pixel unless a case says
// otherwise.
namespace {

using pictures::LoadPictureData;
using pictures::PictureLoadError;

// ---- Little-endian bytes

std::string Le(std::int64_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += char((std::uint64_t(value) >> (8 * i)) & 0xff);
    return out;
}

std::string Words(std::initializer_list<int> values)
{
    std::string out;
    for (int value : values)
        out += Le(value, 2);
    return out;
}

std::string Longs(std::initializer_list<std::int64_t> values)
{
    std::string out;
    for (std::int64_t value : values)
        out += Le(value, 4);
    return out;
}

std::uint32_t Ref(QRgb colour) { return std::uint32_t(qRed(colour) | (qGreen(colour) << 8) | (qBlue(colour) << 16)); }

std::string Pad(std::string bytes, std::size_t multiple)
{
    bytes.resize((bytes.size() + multiple - 1) / multiple * multiple, '\0');
    return bytes;
}

std::string Utf16(const QString& text)
{
    std::string out;
    for (QChar c : text)
        out += Le(c.unicode(), 2);
    return out;
}

// A bottom-up device-independent bitmap: header, colour table and rows (each padded to four bytes).
struct Dib {
    std::string header;
    std::string bits;
    std::string packed() const { return header + bits; }
};

// 8x8, one bit a pixel: the top row in colour 1, the other rows in colour 0.
Dib TopRowPattern(QRgb colour0, QRgb colour1)
{
    Dib dib;
    dib.header = Longs({40, 8, 8}) + Words({1, 1}) + Longs({0, 32, 0, 0, 2, 0});
    for (QRgb c : {colour0, colour1})
        dib.header += std::string{char(qBlue(c)), char(qGreen(c)), char(qRed(c)), '\0'};
    for (int row = 7; row >= 0; --row)
        dib.bits += Longs({row == 0 ? 0xFF : 0x00});
    return dib;
}

// The same bits without a colour table, as monochrome patterns keep them.
Dib TopRowBits()
{
    Dib dib = TopRowPattern(0, 0);
    dib.header.resize(40);
    return dib;
}

// One pixel of 24-bit colour.
Dib OnePixel(QRgb colour)
{
    Dib dib;
    dib.header = Longs({40, 1, 1}) + Words({1, 24}) + Longs({0, 4, 0, 0, 0, 0});
    dib.bits = std::string{char(qBlue(colour)), char(qGreen(colour)), char(qRed(colour)), '\0'};
    return dib;
}

// An old metafile's device bitmap (Bitmap16): its type, width, height, bytes a row, one plane and its
// depth, then its rows from the top, each padded to a whole word.
std::string DeviceBitmap(int width, int height, int depth, const std::string& rows)
{
    return Words({0, width, height, (width * depth + 15) / 16 * 2}) + std::string{1, char(depth)} + rows;
}

// The pattern brush record of a device bitmap: the bitmap's shape with a pointer never read, 18 reserved
// bytes, then the rows.
std::string DevicePattern(int width, int height, int depth, const std::string& rows)
{
    std::string bitmap = DeviceBitmap(width, height, depth, rows);
    return bitmap.substr(0, 10) + Longs({0}) + std::string(18, '\0') + bitmap.substr(10);
}

// ---- Enhanced metafiles

class Emf {
public:
    Emf& add(std::uint32_t kind, const std::string& params)
    {
        records_ += Le(kind, 4) + Le(std::int64_t(8 + params.size()), 4) + params;
        return *this;
    }

    // 96x48 pixels unless told (in multiples of 96): a frame of 25.4 x 12.7 mm on a reference device of 96
    // pixels an inch.
    QByteArray bytes(QSize pixels = QSize(96, 48)) const
    {
        const int width = pixels.width(), height = pixels.height();
        std::string header = Longs({0, 0, width - 1, height - 1, 0, 0, width * 2540 / 96, height * 2540 / 96,
                                    0x464D4520, 0x10000, 0, 0})
                             + Words({16, 0}) + Longs({0, 0, 0, 960, 960, 254, 254});
        std::string file = Le(1, 4) + Le(8 + std::int64_t(header.size()), 4) + header + records_
                           + Le(14, 4) + Le(20, 4) + Longs({0, 16, 20});
        return QByteArray::fromStdString(file);
    }

    // The records so far, without the header and the end-of-file record.
    const std::string& records() const { return records_; }

    Emf& worldTransform(float xScale, float yScale)
    {
        std::string m;
        for (float value : {xScale, 0.0f, 0.0f, yScale, 0.0f, 0.0f}) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &value, 4);
            m += Le(bits, 4);
        }
        return add(35, m);
    }
    Emf& colours(QRgb text, QRgb background) { return add(24, Longs({Ref(text)})).add(25, Longs({Ref(background)})); }
    Emf& brush(int index, QRgb colour) { return add(39, Longs({index, 0, Ref(colour), 0})).add(37, Longs({index})); }
    Emf& nullPen() { return add(37, Longs({0x80000008})); }
    Emf& rectangle(int left, int top, int right, int bottom) { return add(43, Longs({left, top, right, bottom})); }
    Emf& ellipse(int left, int top, int right, int bottom) { return add(42, Longs({left, top, right, bottom})); }
    // BeginPath, EndPath, and SelectClipPath with a region mode (RGN_AND 1, RGN_OR, RGN_XOR, RGN_DIFF,
    // RGN_COPY 5).
    Emf& beginPath() { return add(59, ""); }
    Emf& endPath() { return add(60, ""); }
    Emf& selectClipPath(int mode) { return add(67, Longs({mode})); }
    Emf& saveDc() { return add(33, ""); }
    Emf& restoreDc(int level) { return add(34, Longs({level})); }
    // The whole picture in one colour, drawn with a null pen.
    Emf& ground(QRgb colour) { return nullPen().brush(1, colour).rectangle(0, 0, 96, 48); }
    Emf& font(int index, int height, int charset, const QString& face)
    {
        std::string logFont = Longs({-height, 0, 0, 0, 400}) + std::string{0, 0, 0, char(charset), 0, 0, 0, 0};
        logFont += Pad(Utf16(face), 64).substr(0, 64);
        return add(82, Le(index, 4) + logFont).add(37, Longs({index}));
    }
    // ExtTextOut with 16-bit characters (W) or 8-bit ones (A); the spacing, when given, one entry a character.
    Emf& extText(int x, int y, const std::string& characters, int count, std::uint32_t options, QRect rect,
                 const std::vector<int>& spacing, bool wide = true)
    {
        std::string params = Longs({0, 0, -1, -1, 1, 0, 0, x, y, count, 76, options})
                             + Longs({rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1});
        std::string text = Pad(characters, 4);
        params += Le(spacing.empty() ? 0 : 76 + std::int64_t(text.size()), 4) + text;
        for (int dx : spacing)
            params += Le(dx, 4);
        return add(wide ? 84 : 83, params);
    }
    // BitBlt of no bitmap: only the brush and what is drawn take part.
    Emf& patternBlt(int x, int y, int width, int height, std::uint32_t rop)
    {
        return add(76, Longs({x, y, x + width - 1, y + height - 1, x, y, width, height, rop, 0, 0})
                           + Longs({0x3F800000, 0, 0, 0x3F800000, 0, 0}) + Longs({0, 0, 0, 0, 0, 0}));
    }
    Emf& stretchDib(int x, int y, int width, int height, const Dib& dib, std::uint32_t rop)
    {
        return stretchDibPart(QRect(x, y, width, height), QRect(0, 0, 1, 1), dib, rop);
    }
    // StretchDIBits of the part source of the bitmap (its rows counted from the bottom, as the bitmap is
    // stored bottom-up) onto target; a negative width or height mirrors it.
    Emf& stretchDibPart(QRect target, QRect source, const Dib& dib, std::uint32_t rop)
    {
        std::int64_t bmiAt = 80, bitsAt = 80 + std::int64_t(dib.header.size());
        return add(81, Longs({target.x(), target.y(), target.x() + target.width() - 1, target.y() + target.height() - 1,
                              target.x(), target.y(), source.x(), source.y(), source.width(), source.height(), bmiAt,
                              std::int64_t(dib.header.size()), bitsAt, std::int64_t(dib.bits.size()), 0, rop,
                              target.width(), target.height()})
                           + dib.header + dib.bits);
    }
    // A DIB pattern brush of the bitmap, selected.
    Emf& patternBrush(int index, const Dib& dib)
    {
        std::int64_t header = std::int64_t(dib.header.size()), bits = std::int64_t(dib.bits.size());
        return add(94, Longs({index, 0, 32, header, 32 + header, bits}) + dib.header + dib.bits).add(37, Longs({index}));
    }

private:
    std::string records_;
};

// ---- Old metafiles

class Wmf {
public:
    Wmf& add(int function, const std::string& params)
    {
        std::string even = Pad(params, 2);
        records_ += Le(3 + std::int64_t(even.size()) / 2, 4) + Le(function, 2) + even;
        return *this;
    }

    // With a placeable header that maps the box, in units of 1/inch inch, onto 96 pixels an inch; without
    // one, the picture is what its records say.
    QByteArray bytes(std::optional<QRect> box = QRect(0, 0, 96, 48), int inch = 96) const
    {
        std::string file;
        if (box)
            file = Le(0x9AC6CDD7, 4) + Words({0, box->left(), box->top(), box->right() + 1, box->bottom() + 1, inch})
                   + Longs({0}) + Words({0});
        std::string body = records_ + Le(3, 4) + Le(0, 2);
        file += Words({1, 9, 0x300}) + Le(9 + std::int64_t(body.size()) / 2, 4) + Words({16}) + Longs({64})
                + Words({0}) + body;
        return QByteArray::fromStdString(file);
    }

    Wmf& select(int slot) { return add(0x012D, Words({slot})); }
    Wmf& pen(int slot, int style, int width, QRgb colour)
    {
        return add(0x02FA, Words({style, width, 0}) + Longs({Ref(colour)})).select(slot);
    }
    Wmf& brush(int slot, QRgb colour, int style = 0, int hatch = 0)
    {
        return add(0x02FC, Words({style}) + Longs({Ref(colour)}) + Words({hatch})).select(slot);
    }
    Wmf& colours(QRgb text, QRgb background)
    {
        return add(0x0209, Longs({Ref(text)})).add(0x0201, Longs({Ref(background)}));
    }
    Wmf& rectangle(int left, int top, int right, int bottom) { return add(0x041B, Words({bottom, right, top, left})); }
    Wmf& ground(QRgb colour) { return pen(0, 5, 0, 0).brush(1, colour).rectangle(0, 0, 96, 48); }
    Wmf& font(int slot, int height, int charset, const std::string& face)
    {
        std::string logFont = Words({-height, 0, 0, 0, 400}) + std::string{0, 0, 0, char(charset), 0, 0, 0, 0};
        return add(0x02FB, logFont + face + '\0').select(slot);
    }
    Wmf& extText(int x, int y, const std::string& characters, std::uint16_t options, QRect rect,
                 const std::vector<int>& spacing)
    {
        std::string params = Words({y, x, int(characters.size()), options});
        if (options & 6)
            params += Words({rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1});
        params += Pad(characters, 2);
        for (int dx : spacing)
            params += Le(dx, 2);
        return add(0x0A32, params);
    }

private:
    std::string records_;
};

QImage Picture(const QByteArray& bytes, const std::string& extension)
{
    return LoadPictureData(bytes, extension, "picture." + extension).convertToFormat(QImage::Format_ARGB32);
}

std::string Hex(QRgb colour) { return QString::number(colour, 16).toStdString(); }

constexpr QRgb kTransparent = 0;

// ---- Raster operations

const QRgb kDest = qRgb(0x30, 0x60, 0x90);
const QRgb kPattern = qRgb(0xF0, 0x0F, 0x55);
const QRgb kSource = qRgb(0x5A, 0xA5, 0x3C);

QRgb Opaque(std::uint32_t rgb) { return 0xFF000000u | (rgb & 0xFFFFFFu); }

struct RopCase {
    const char* name;
    std::uint32_t rop;
    QRgb expected;
};

// A blit of no bitmap over the right half of a picture in one colour: the operation combines the brush
// with what is drawn there; the left half stays as it was.
TEST(MetafileRasterOperations, BlitsWithoutABitmapCombineTheBrushWithTheDestination)
{
    const RopCase cases[] = {
        {"leave the destination", 0x00AA0029, kDest},
        {"PATCOPY", 0x00F00021, kPattern},
        {"PATINVERT", 0x005A0049, Opaque(kPattern ^ kDest)},
        {"DSTINVERT", 0x00550009, Opaque(~kDest)},
        {"BLACKNESS", 0x00000042, qRgb(0, 0, 0)},
        {"WHITENESS", 0x00FF0062, qRgb(255, 255, 255)},
        {"brush and destination", 0x00A000C9, Opaque(kPattern & kDest)},
        {"inverted brush", 0x000F0001, Opaque(~kPattern)},
    };
    for (const RopCase& c : cases) {
        Emf emf;
        emf.ground(kDest).brush(2, kPattern).patternBlt(48, 0, 48, 48, c.rop);
        Wmf wmf, bitBlt, stretchBlt;
        wmf.ground(kDest).brush(2, kPattern).add(0x061D, Longs({c.rop}) + Words({48, 48, 0, 48}));
        // The blits of old device bitmaps, without one: a reserved word follows the operation.
        bitBlt.ground(kDest).brush(2, kPattern).add(0x0922, Longs({c.rop}) + Words({0, 0, 0, 48, 48, 0, 48}));
        stretchBlt.ground(kDest).brush(2, kPattern).add(0x0B23, Longs({c.rop}) + Words({0, 48, 48, 0, 0, 48, 48, 0, 48}));
        for (const auto& [bytes, extension] : {std::pair(emf.bytes(), "emf"), std::pair(wmf.bytes(), "wmf"),
                                               std::pair(bitBlt.bytes(), "wmf bitblt"),
                                               std::pair(stretchBlt.bytes(), "wmf stretchblt")}) {
            QImage image = Picture(bytes, std::string(extension).substr(0, 3));
            EXPECT_EQ(Hex(image.pixel(72, 24)), Hex(c.expected)) << c.name << " in " << extension;
            EXPECT_EQ(Hex(image.pixel(24, 24)), Hex(kDest)) << c.name << " in " << extension;
        }
    }
}

// Where nothing is drawn the picture is transparent; an operation that reads the destination takes it as
// the white page the picture is shown on, and one that leaves the destination leaves it transparent.
TEST(MetafileRasterOperations, TakeTheUndrawnPictureAsAWhitePage)
{
    const RopCase cases[] = {
        {"leave the destination", 0x00AA0029, kTransparent},
        {"PATINVERT", 0x005A0049, Opaque(~kPattern)},
        {"DSTINVERT", 0x00550009, qRgb(0, 0, 0)},
    };
    for (const RopCase& c : cases) {
        Emf emf;
        emf.brush(2, kPattern).patternBlt(0, 0, 96, 48, c.rop);
        EXPECT_EQ(Hex(Picture(emf.bytes(), "emf").pixel(40, 20)), Hex(c.expected)) << c.name;
    }
}

// Raster operations and mix modes change nothing outside the clip.
TEST(MetafileRasterOperations, StayInsideTheClip)
{
    Emf blit, mixed;
    blit.ground(kDest).brush(2, kPattern).add(30, Longs({48, 0, 96, 48})).patternBlt(0, 0, 96, 48, 0x005A0049);
    mixed.ground(kDest).brush(2, kPattern).add(30, Longs({48, 0, 96, 48})).add(20, Longs({7})).rectangle(0, 0, 96, 48);
    for (const Emf& emf : {blit, mixed}) {
        QImage image = Picture(emf.bytes(), "emf");
        EXPECT_EQ(Hex(image.pixel(72, 24)), Hex(Opaque(kPattern ^ kDest)));
        EXPECT_EQ(Hex(image.pixel(24, 24)), Hex(kDest));
    }
}

// The drawing budget counts the pixels an operation reaches, not the size of a rectangle far beyond the
// picture.
TEST(MetafileRasterOperations, ABlitBeyondThePictureCostsOnlyWhatItReaches)
{
    Emf emf;
    emf.ground(kDest).brush(2, kPattern).patternBlt(-1000000, -1000000, 2000000, 2000000, 0x005A0049);
    EXPECT_EQ(Hex(Picture(emf.bytes(), "emf").pixel(50, 20)), Hex(Opaque(kPattern ^ kDest)));
}

// A one-pixel bitmap stretched over the right half: the source, the brush and the destination combine.
TEST(MetafileRasterOperations, BlitsOfABitmapCombineSourceBrushAndDestination)
{
    const RopCase cases[] = {
        {"SRCCOPY", 0x00CC0020, kSource},
        {"SRCAND", 0x008800C6, Opaque(kSource & kDest)},
        {"SRCPAINT", 0x00EE0086, Opaque(kSource | kDest)},
        {"SRCINVERT", 0x00660046, Opaque(kSource ^ kDest)},
        {"NOTSRCCOPY", 0x00330008, Opaque(~kSource)},
        {"SRCERASE", 0x00440328, Opaque(kSource & ~kDest)},
        {"NOTSRCERASE", 0x001100A6, Opaque(~(kSource | kDest))},
        {"MERGECOPY", 0x00C000CA, Opaque(kPattern & kSource)},
        {"MERGEPAINT", 0x00BB0226, Opaque(~kSource | kDest)},
        {"DSTINVERT", 0x00550009, Opaque(~kDest)},
    };
    for (const RopCase& c : cases) {
        Emf emf;
        emf.ground(kDest).brush(2, kPattern).stretchDib(48, 0, 48, 48, OnePixel(kSource), c.rop);
        Wmf wmf, device;
        wmf.ground(kDest).brush(2, kPattern).add(0x0B41, Longs({c.rop}) + Words({1, 1, 0, 0, 48, 48, 0, 48})
                                                               + OnePixel(kSource).packed());
        const std::string sourcePixel{char(qBlue(kSource)), char(qGreen(kSource)), char(qRed(kSource)), '\0'};
        device.ground(kDest).brush(2, kPattern).add(0x0B23, Longs({c.rop}) + Words({1, 1, 0, 0, 48, 48, 0, 48})
                                                                  + DeviceBitmap(1, 1, 24, sourcePixel));
        for (const auto& [bytes, extension] : {std::pair(emf.bytes(), "emf"), std::pair(wmf.bytes(), "wmf"),
                                               std::pair(device.bytes(), "wmf device bitmap")}) {
            QImage image = Picture(bytes, std::string(extension).substr(0, 3));
            EXPECT_EQ(Hex(image.pixel(72, 24)), Hex(c.expected)) << c.name << " in " << extension;
            EXPECT_EQ(Hex(image.pixel(24, 24)), Hex(kDest)) << c.name << " in " << extension;
        }
    }
}

// A monochrome device bitmap draws its clear bits in the text colour and its set bits in the background
// colour. Its rows run from the top: "01" over "10", at (48, 0).
TEST(MetafileRasterOperations, MonochromeDeviceBitmapsDrawInTheTextAndBackgroundColours)
{
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    const std::string rows{0x40, 0, char(0x80), 0};
    Wmf wmf;
    wmf.colours(red, blue).add(0x0922, Longs({0x00CC0020}) + Words({0, 0, 2, 2, 0, 48}) + DeviceBitmap(2, 2, 1, rows));
    QImage image = Picture(wmf.bytes(), "wmf");
    EXPECT_EQ(Hex(image.pixel(48, 0)), Hex(red));
    EXPECT_EQ(Hex(image.pixel(49, 0)), Hex(blue));
    EXPECT_EQ(Hex(image.pixel(48, 1)), Hex(blue));
    EXPECT_EQ(Hex(image.pixel(49, 1)), Hex(red));
    EXPECT_EQ(Hex(image.pixel(24, 24)), Hex(kTransparent));
}

// The mix mode (SetROP2) combines the brush's fill with what is drawn.
TEST(MetafileRasterOperations, TheMixModeCombinesFillsWithTheDestination)
{
    struct MixCase {
        const char* name;
        int mode;
        QRgb expected;
    };
    const MixCase cases[] = {
        {"R2_BLACK", 1, qRgb(0, 0, 0)},
        {"R2_NOTMERGEPEN", 2, Opaque(~(kPattern | kDest))},
        {"R2_MASKNOTPEN", 3, Opaque(~kPattern & kDest)},
        {"R2_NOTCOPYPEN", 4, Opaque(~kPattern)},
        {"R2_NOT", 6, Opaque(~kDest)},
        {"R2_XORPEN", 7, Opaque(kPattern ^ kDest)},
        {"R2_MASKPEN", 9, Opaque(kPattern & kDest)},
        {"R2_NOP", 11, kDest},
        {"R2_COPYPEN", 13, kPattern},
        {"R2_MERGEPEN", 15, Opaque(kPattern | kDest)},
        {"R2_WHITE", 16, qRgb(255, 255, 255)},
    };
    for (const MixCase& c : cases) {
        Emf emf;
        emf.ground(kDest).brush(2, kPattern).add(20, Longs({c.mode})).rectangle(48, 0, 96, 48);
        Wmf wmf;
        wmf.ground(kDest).brush(2, kPattern).add(0x0104, Words({c.mode})).rectangle(48, 0, 96, 48);
        for (const auto& [bytes, extension] : {std::pair(emf.bytes(), "emf"), std::pair(wmf.bytes(), "wmf")}) {
            QImage image = Picture(bytes, extension);
            EXPECT_EQ(Hex(image.pixel(72, 24)), Hex(c.expected)) << c.name << " in " << extension;
            EXPECT_EQ(Hex(image.pixel(24, 24)), Hex(kDest)) << c.name << " in " << extension;
        }
    }
}

// A line drawn twice with an exclusive-or pen leaves no trace: the classic rubber band.
TEST(MetafileRasterOperations, AnExclusiveOrPenDrawnTwiceLeavesNoTrace)
{
    Emf emf;
    emf.ground(kDest).add(38, Longs({2, 0, 3, 0, Ref(kPattern)})).add(37, Longs({2})).add(20, Longs({7}));
    for (int pass = 0; pass < 2; ++pass)
        emf.add(27, Longs({10, 20})).add(54, Longs({86, 20}));
    QImage image = Picture(emf.bytes(), "emf");
    for (int x = 12; x < 84; x += 8)
        EXPECT_EQ(Hex(image.pixel(x, 20)), Hex(kDest)) << x;
}

// ---- Text

// An opaque rectangle is filled with the background colour even when the record has no characters.
TEST(MetafileText, AnOpaqueRectangleIsFilledWithoutCharacters)
{
    const QRgb red = qRgb(255, 0, 0);
    const QRect right(48, 0, 48, 48);
    Emf wide, narrow, compact;
    wide.add(25, Longs({Ref(red)})).extText(0, 0, "", 0, 2, right, {});
    narrow.add(25, Longs({Ref(red)})).extText(0, 0, "", 0, 2, right, {}, false);
    compact.add(25, Longs({Ref(red)}))
        .add(108, Longs({0, 0, 0, 2 | 0x200, 1, 0, 0, right.left(), right.top(), right.right() + 1, right.bottom() + 1}));
    Wmf old;
    old.add(0x0201, Longs({Ref(red)})).extText(0, 0, "", 2, right, {});
    const std::pair<QByteArray, const char*> cases[] = {
        {wide.bytes(), "emf"}, {narrow.bytes(), "emf"}, {compact.bytes(), "emf"}, {old.bytes(), "wmf"}};
    int n = 0;
    for (const auto& [bytes, extension] : cases) {
        QImage image = Picture(bytes, extension);
        EXPECT_EQ(Hex(image.pixel(72, 24)), Hex(red)) << "case " << n;
        EXPECT_EQ(Hex(image.pixel(24, 24)), Hex(kTransparent)) << "case " << n;
        ++n;
    }
}

// Columns from..to (exclusive) of the picture that hold dark ink.
bool InkBetween(const QImage& image, int from, int to)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = std::max(0, from); x < std::min(to, image.width()); ++x)
            if (qAlpha(image.pixel(x, y)) > 128 && qGray(image.pixel(x, y)) < 100)
                return true;
    return false;
}

// The spacing array places each character: "ll" with 40 and 10 pixels between the starts of its cells.
TEST(MetafileText, TheSpacingArrayPlacesEachCharacter)
{
    struct SpacingCase {
        const char* name;
        QByteArray bytes;
        const char* extension;
        int first, second; // where the two characters' cells start
    };
    auto emf = [](int align, int x, bool wide) {
        Emf e;
        e.add(22, Longs({align})).font(1, 20, 0, "DejaVu Sans");
        return e.extText(x, 30, wide ? Utf16("ll") : "ll", 2, 0, {}, {40, 10}, wide).bytes();
    };
    auto wmf = [](int align, int x) {
        Wmf w;
        w.add(0x012E, Words({align})).font(0, 20, 0, "DejaVu Sans");
        return w.extText(x, 30, "ll", 0, {}, {40, 10}).bytes();
    };
    const SpacingCase cases[] = {
        {"16-bit", emf(24, 10, true), "emf", 10, 50},
        {"8-bit", emf(24, 10, false), "emf", 10, 50},
        {"old", wmf(24, 10), "wmf", 10, 50},
        {"right-aligned", emf(24 | 2, 90, true), "emf", 40, 80},
        {"centred", wmf(24 | 6, 50), "wmf", 25, 65},
    };
    for (const SpacingCase& c : cases) {
        QImage image = Picture(c.bytes, c.extension);
        EXPECT_TRUE(InkBetween(image, c.first, c.first + 8)) << c.name;
        EXPECT_TRUE(InkBetween(image, c.second, c.second + 8)) << c.name;
        EXPECT_FALSE(InkBetween(image, c.first + 10, c.second - 2)) << c.name;
    }
}

// The same text at the same place, written once in 8-bit characters of a character set and once in
// 16-bit ones, draws the same pixels; and where the font has the glyphs, draws something.
TEST(MetafileText, EightBitTextIsReadInTheFontsCharacterSet)
{
    struct CharsetCase {
        const char* name;
        int charset;
        const char* face;
        std::string bytes;
        QString unicode;
        bool inked;
    };
    const CharsetCase cases[] = {
        {"Western", 0, "DejaVu Sans", "\x80\x8A", QString::fromUtf8("€Š"), true},
        {"Cyrillic", 204, "DejaVu Sans", "\xC0\xC1\xC2", QString::fromUtf8("АБВ"), true},
        {"Greek", 161, "DejaVu Sans", "\xE1\xE2", QString::fromUtf8("αβ"), true},
        {"Central European", 238, "DejaVu Sans", "\x8A\xB9", QString::fromUtf8("Šą"), true},
        {"Symbol", 2, "Symbol", "\x61\x44\xB3", QString::fromUtf8("αΔ≥"), true},
        {"the Symbol face in the default set", 1, "Symbol", "\x61\x44", QString::fromUtf8("αΔ"), true},
        {"Shift-JIS", 128, "DejaVu Sans", "\x82\xA0", QString::fromUtf8("あ"), false},
        {"another symbol font", 2, "Wingdings", "\x4A", QString(QChar(0xF04A)), false},
    };
    for (const CharsetCase& c : cases) {
        Wmf narrow;
        narrow.add(0x012E, Words({24})).font(0, 20, c.charset, c.face).extText(10, 30, c.bytes, 0, {}, {});
        Emf wide;
        wide.add(22, Longs({24})).font(1, 20, c.charset, c.face)
            .extText(10, 30, Utf16(c.unicode), int(c.unicode.size()), 0, {}, {});
        QImage fromBytes = Picture(narrow.bytes(), "wmf");
        QImage fromUnicode = Picture(wide.bytes(), "emf");
        EXPECT_TRUE(fromBytes == fromUnicode) << c.name;
        if (c.inked) {
            EXPECT_TRUE(InkBetween(fromUnicode, 0, 96)) << c.name;
        }
    }
}

// Symbol's characters kept as U+F020..U+F0FF, as programs store them, draw as the characters they show.
TEST(MetafileText, SymbolCharactersInThePrivateAreaDrawAsTheirCharacters)
{
    auto picture = [](const QString& text) {
        Emf e;
        e.add(22, Longs({24})).font(1, 20, 2, "Symbol").extText(10, 30, Utf16(text), int(text.size()), 0, {}, {});
        return Picture(e.bytes(), "emf");
    };
    const char16_t stored16[] = {0xF03D, 0xF072, 0xF044, 0xF028};
    QImage stored = picture(QString::fromUtf16(stored16, 4));
    QImage shown = picture(QString::fromUtf8("=ρΔ("));
    EXPECT_TRUE(stored == shown);
    EXPECT_TRUE(InkBetween(shown, 0, 96));
}

// Every character of the Symbol font is drawn in a face that has it, not as the sign of a missing one (as
// code 0xFF draws, where Symbol has no character): codes 0x21..0x7E and 0xA0..0xFE but for 0xF0.
TEST(MetafileText, EveryCharacterOfTheSymbolFontIsDrawn)
{
    auto picture = [](int code) {
        Wmf wmf;
        wmf.add(0x012E, Words({24})).font(0, 30, 2, "Symbol").extText(30, 40, std::string(1, char(code)), 0, {}, {});
        return Picture(wmf.bytes(), "wmf");
    };
    const QImage missing = picture(0xFF);
    for (int code = 0x21; code <= 0xFE; ++code) {
        if ((code >= 0x7F && code < 0xA0) || code == 0xF0)
            continue;
        QImage image = picture(code);
        EXPECT_TRUE(InkBetween(image, 0, 96)) << std::hex << code;
        EXPECT_FALSE(image == missing) << std::hex << code;
    }
}

// A face named Symbol on this machine may keep its glyphs only at the symbol codes (U+F020..U+F0FF), as the
// Symbol fonts of many desktops do: text in the Symbol font draws the characters it shows all the same.
TEST(MetafileText, SymbolTextDrawsTheSameWhateverFaceOfThatNameIsInstalled)
{
    auto pictures = [] {
        Wmf narrow;
        narrow.add(0x012E, Words({24})).font(0, 20, 2, "Symbol").extText(10, 30, "\x61\x44\xB3", 0, {}, {});
        const char16_t stored[] = {0xF061, 0xF044, 0xF0B3};
        Emf wide;
        wide.add(22, Longs({24})).font(1, 20, 2, "Symbol")
            .extText(10, 30, Utf16(QString::fromUtf16(stored, 3)), 3, 0, {}, {});
        return std::pair(Picture(narrow.bytes(), "wmf"), Picture(wide.bytes(), "emf"));
    };
    const auto [narrowBefore, wideBefore] = pictures();
    const int symbolFont = QFontDatabase::addApplicationFont(
        QString::fromStdString(std::string(SLIDEMERE_FIXTURES) + "/fonts/symbol_font_at_symbol_codes.ttf"));
    ASSERT_NE(symbolFont, -1);
    const auto [narrow, wide] = pictures();
    QFontDatabase::removeApplicationFont(symbolFont);
    EXPECT_TRUE(narrow == narrowBefore);
    EXPECT_TRUE(wide == wideBefore);
    EXPECT_TRUE(narrow == wide);
    EXPECT_TRUE(InkBetween(narrow, 0, 96));
}

long VirtualMegabytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field))) / 1024;
    return 0;
}

// However the mapping distorts text, and however large its font before the mapping shrinks it, the text
// costs what it covers of the picture: neither a glyph thousands of pixels wide and a fraction of one high
// nor a font of fifty thousand pixels drawn into a picture of 96x48.
TEST(MetafileText, CostsWhatItCoversOfThePictureWhateverTheMapping)
{
    struct MappingCase {
        const char* name;
        float xScale, yScale;
        int height;
        QString text;
    };
    const MappingCase cases[] = {
        {"stretched across, squeezed down", 257, 0.0024f, 20, QStringLiteral("mbomMW")},
        {"shrunk from fifty thousand pixels", 0.0004f, 0.0004f, 50000, QString(QChar(0xF061)) + QChar(0x0728) + "M"},
    };
    for (const MappingCase& c : cases) {
        Emf emf;
        emf.worldTransform(c.xScale, c.yScale).font(1, c.height, 0, "No Such Face");
        emf.extText(int(10 / c.xScale), int(30 / c.yScale), Utf16(c.text), int(c.text.size()), 0, {}, {});
        const std::string result = testsupport::RunWithinMemory(1 << 16, [&] {
            long before = VirtualMegabytes("VmSize:");
            Picture(emf.bytes(), "emf");
            long grown = VirtualMegabytes("VmPeak:") - before;
            return grown < 64 ? std::string("drawn in little memory") : "grew by " + std::to_string(grown) + " MB";
        });
        EXPECT_EQ(result, "drawn in little memory") << c.name;
    }
}

// The columns and rows that hold ink.
QRect InkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128 && qGray(image.pixel(x, y)) < 100)
                box |= QRect(x, y, 1, 1);
    return box;
}

// A positive height is the character cell's (so the characters are smaller than with the same negative
// height, the em's); a width narrows the characters; weight 0 is the regular weight.
TEST(MetafileText, TheFontIsAsHighWideAndHeavyAsTheRecordSays)
{
    auto picture = [](int height, int width, int weight) {
        std::string logFont = Words({height, width, 0, 0, weight}) + std::string(8, '\0') + "DejaVu Sans" + '\0';
        Wmf wmf;
        wmf.add(0x02FB, logFont).select(0).add(0x012E, Words({24})).extText(2, 44, "MH", 0, {}, {});
        return Picture(wmf.bytes(), "wmf");
    };
    QRect em = InkBox(picture(-40, 0, 400)), cell = InkBox(picture(40, 0, 400));
    EXPECT_LT(cell.height(), em.height() * 0.92);
    EXPECT_GT(cell.height(), em.height() * 0.75);
    QRect narrow = InkBox(picture(-40, 6, 400));
    EXPECT_LT(narrow.width(), em.width() / 2);
    EXPECT_GT(narrow.width(), 4);
    EXPECT_TRUE(picture(-40, 0, 0) == picture(-40, 0, 400));
}

// ---- Clipping

// The clip leaves out an excluded rectangle, and moves when it is offset: each picture is filled in blue
// after its clip leaves only the right half.
TEST(MetafileClip, ExcludedRectanglesAndOffsetsMoveTheClip)
{
    const QRgb blue = qRgb(0, 0, 255);
    Wmf wmfExclude, wmfOffset;
    wmfExclude.add(0x0415, Words({48, 48, 0, 0})).ground(blue);
    wmfOffset.add(0x0416, Words({48, 48, 0, 0})).add(0x0220, Words({0, 48})).ground(blue);
    Emf emfExclude, emfOffset;
    emfExclude.add(29, Longs({0, 0, 48, 48})).ground(blue);
    emfOffset.add(30, Longs({0, 0, 48, 48})).add(26, Longs({48, 0})).ground(blue);
    const struct {
        const char* name;
        std::pair<QByteArray, const char*> picture;
    } cases[] = {
        {"excluded in an old metafile", {wmfExclude.bytes(), "wmf"}},
        {"offset in an old metafile", {wmfOffset.bytes(), "wmf"}},
        {"excluded in an enhanced metafile", {emfExclude.bytes(), "emf"}},
        {"offset in an enhanced metafile", {emfOffset.bytes(), "emf"}},
    };
    for (const auto& c : cases) {
        QImage image = Picture(c.picture.first, c.picture.second);
        for (int y : {2, 24, 45}) {
            EXPECT_EQ(Hex(image.pixel(20, y)), Hex(kTransparent)) << c.name << " at y " << y;
            EXPECT_EQ(Hex(image.pixel(70, y)), Hex(blue)) << c.name << " at y " << y;
        }
    }
}

// A path selected as the clip is combined with the clip by each region mode, where no clip stands for the
// whole picture. The path keeps the place it had in the picture when it was drawn, whatever the world
// transform does before or after it is selected; the clip is saved and restored with the rest of the
// state; and the path is used up by being selected. Each picture is then filled in red; the marks tell
// where red shows, at four points inside (+) or outside (-) a circle about 24,24 of radius 18 and a
// rectangle clip right of x 20: (30,24) ++, (10,24) +-, (70,24) -+ and (2,2) --.
TEST(MetafileClip, ClipPathsCombineWithTheClipAsTheRegionModeSays)
{
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    const auto circle = [](Emf& emf) -> Emf& { return emf.beginPath().ellipse(6, 6, 42, 42).endPath(); };
    const auto rightOfX20 = [](Emf& emf) -> Emf& { return emf.add(30, Longs({20, 0, 96, 48})); };
    const auto rightHalf = [](Emf& emf) -> Emf& {
        emf.beginPath().add(27, Longs({50, 0})).add(54, Longs({96, 0})).add(54, Longs({96, 48}));
        return emf.add(54, Longs({50, 48})).add(61, "").endPath();
    };
    struct ClipCase {
        const char* name;
        Emf emf;
        const char* marks;
    };
    std::vector<ClipCase> cases;
    const char* const modes[] = {"and", "or", "xor", "diff", "copy"};
    const char* const clipped[] = {"r...", "rrr.", ".rr.", "..r.", "rr.."};
    const char* const whole[] = {"rr..", "rrrr", "..rr", "..rr", "rr.."};
    for (int mode = 1; mode <= 5; ++mode) {
        Emf withClip, withoutClip;
        circle(rightOfX20(withClip)).selectClipPath(mode);
        circle(withoutClip).selectClipPath(mode);
        cases.push_back({modes[mode - 1], withClip, clipped[mode - 1]});
        cases.push_back({modes[mode - 1], withoutClip, whole[mode - 1]});
    }
    Emf scaledPath;
    scaledPath.worldTransform(2, 2).beginPath().ellipse(3, 3, 21, 21).endPath();
    scaledPath.worldTransform(1, 1).selectClipPath(5);
    cases.push_back({"a path drawn under a transform", scaledPath, "rr.."});
    Emf scaledAfter;
    circle(scaledAfter).selectClipPath(5).worldTransform(2, 2);
    cases.push_back({"a transform after the path is selected", scaledAfter, "rr.."});
    Emf restored;
    circle(restored).selectClipPath(5).saveDc();
    rightHalf(restored).selectClipPath(5).restoreDc(-1);
    cases.push_back({"a clip restored", restored, "rr.."});
    Emf saved;
    circle(saved.saveDc()).selectClipPath(5).restoreDc(-1);
    cases.push_back({"the clip before the path restored", saved, "rrrr"});
    Emf usedUp;
    circle(usedUp).selectClipPath(5).selectClipPath(4);
    cases.push_back({"a path selected a second time", usedUp, "rr.."});
    Emf lines;
    rightHalf(lines).selectClipPath(5);
    cases.push_back({"a path of lines", lines, "..r."});

    const QPoint points[] = {{30, 24}, {10, 24}, {70, 24}, {2, 2}};
    for (ClipCase& c : cases) {
        c.emf.ground(red);
        // The path was used up when it was selected: filling it draws nothing.
        c.emf.brush(2, blue).add(62, Longs({0, 0, -1, -1}));
        const QImage image = Picture(c.emf.bytes(), "emf");
        std::string marks;
        for (QPoint at : points)
            marks += image.pixel(at) == red ? 'r' : image.pixel(at) == kTransparent ? '.' : '?';
        EXPECT_EQ(marks, c.marks) << c.name;
    }
}

// ---- Pens and brushes

// Old metafiles in units of a fiftieth of a pixel: a pen one unit wide, or of no width, is one pixel wide;
// a styled pen of that width shows its gaps, filled with the background colour when the background is
// opaque; a styled pen wider than a pixel is drawn solid.
TEST(MetafilePens, ThinPensAreAPixelWideAndShowTheirStyleInPixels)
{
    const QRgb black = qRgb(0, 0, 0), yellow = qRgb(255, 255, 0);
    struct PenCase {
        const char* name;
        int style, width, backgroundMode;
        QRgb gap; // the colour between dashes, or black for a line without gaps
    };
    const PenCase cases[] = {
        {"solid, one unit", 0, 1, 1, black},
        {"solid, no width", 0, 0, 1, black},
        {"dashed, transparent background", 1, 1, 1, kTransparent},
        {"dotted, opaque background", 2, 1, 2, yellow},
        {"dash-dot, no width", 3, 0, 1, kTransparent},
        {"dashed, three pixels wide", 1, 150, 1, black},
    };
    for (const PenCase& c : cases) {
        Wmf wmf;
        wmf.add(0x0102, Words({c.backgroundMode})).add(0x0201, Longs({Ref(yellow)}));
        wmf.pen(0, c.style, c.width, black).add(0x0214, Words({1225, 250})).add(0x0213, Words({1225, 4550}));
        QImage image = Picture(wmf.bytes(QRect(0, 0, 4800, 2400), 4800), "wmf");
        ASSERT_EQ(image.size(), QSize(96, 48));
        int ink = 0, gaps = 0, other = 0;
        for (int x = 8; x < 88; ++x) {
            QRgb pixel = image.pixel(x, 24);
            if (pixel == black)
                ++ink;
            else if (pixel == c.gap)
                ++gaps;
            else
                ++other;
        }
        EXPECT_GT(ink, 10) << c.name;
        EXPECT_EQ(other, 0) << c.name;
        if (c.gap != black) {
            EXPECT_GT(gaps, 10) << c.name;
        }
        EXPECT_EQ(Hex(image.pixel(48, 30)), Hex(kTransparent)) << c.name;
    }
}

// A plain pen's style holds its end caps and joins as an extended pen's does. A line 20 pixels wide ends
// round, square or flat: 7 pixels beyond its end on its axis, and 8 beyond and 8 beside it. The corner of
// a rectangle drawn with it is round, bevelled or mitred: 8.5 and 5.5 pixels out from the corner both ways.
TEST(MetafilePens, PlainPensDrawTheEndCapsAndJoinsOfTheirStyle)
{
    const QRgb black = qRgb(0, 0, 0);
    struct EndCase {
        const char* name;
        int style;
        bool inkedOnAxis, inkedBeside;
    };
    const EndCase ends[] = {{"round", 0x0000, true, false}, {"square", 0x0100, true, true}, {"flat", 0x0200, false, false}};
    struct JoinCase {
        const char* name;
        int style;
        bool inkedFarOut, inkedNearOut;
    };
    const JoinCase joins[] = {{"round", 0x0000, false, true}, {"bevel", 0x1000, false, false}, {"mitre", 0x2000, true, true}};
    auto inked = [](const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) > 128; };
    auto pictures = [&](int style, bool line) {
        Wmf wmf;
        wmf.pen(0, style, 20, black).brush(1, 0, 1);
        Emf emf;
        emf.add(38, Longs({1, style, 20, 0, Ref(black)})).add(37, Longs({1})).add(37, Longs({0x80000005}));
        if (line) {
            wmf.add(0x0214, Words({24, 30})).add(0x0213, Words({24, 66}));
            emf.add(27, Longs({30, 24})).add(54, Longs({66, 24}));
        } else {
            wmf.rectangle(30, 14, 66, 34);
            emf.rectangle(30, 14, 66, 34);
        }
        return std::vector{std::pair(wmf.bytes(), "wmf"), std::pair(emf.bytes(), "emf")};
    };
    for (const EndCase& c : ends) {
        for (const auto& [bytes, extension] : pictures(c.style, true)) {
            QImage image = Picture(bytes, extension);
            EXPECT_EQ(inked(image, 23, 24), c.inkedOnAxis) << c.name << " end in " << extension;
            EXPECT_EQ(inked(image, 22, 16), c.inkedBeside) << c.name << " end in " << extension;
        }
    }
    for (const JoinCase& c : joins) {
        for (const auto& [bytes, extension] : pictures(c.style, false)) {
            QImage image = Picture(bytes, extension);
            EXPECT_EQ(inked(image, 21, 5), c.inkedFarOut) << c.name << " join in " << extension;
            EXPECT_EQ(inked(image, 24, 8), c.inkedNearOut) << c.name << " join in " << extension;
        }
    }
}

// A bitmap pattern repeats every 8 pixels from the picture's corner: here its top row is blue, the rest red.
TEST(MetafileBrushes, BitmapPatternsRepeatInPixels)
{
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    Dib pattern = TopRowPattern(red, blue);
    // A plain pattern of an old metafile is a packed bitmap like the others, with its colour table.
    Wmf wmf, plain, device;
    wmf.pen(0, 5, 0, 0).add(0x0142, Words({5, 0}) + pattern.packed()).select(1).rectangle(0, 0, 96, 48);
    plain.pen(0, 5, 0, 0).add(0x0142, Words({3, 0}) + pattern.packed()).select(1).rectangle(0, 0, 96, 48);
    // The pattern brush of a device bitmap of 32 bits a pixel, its rows from the top.
    std::string rows;
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 8; ++x)
            rows += row == 0 ? std::string{char(255), 0, 0, 0} : std::string{0, 0, char(255), 0};
    device.pen(0, 5, 0, 0).add(0x01F9, DevicePattern(8, 8, 32, rows)).select(1).rectangle(0, 0, 96, 48);
    Emf emf;
    emf.nullPen()
        .add(94, Longs({2, 0, 32, std::int64_t(pattern.header.size()), 32 + std::int64_t(pattern.header.size()),
                        std::int64_t(pattern.bits.size())})
                     + pattern.header + pattern.bits)
        .add(37, Longs({2}))
        .rectangle(0, 0, 96, 48);
    for (const auto& [bytes, extension] : {std::pair(wmf.bytes(), "wmf"), std::pair(plain.bytes(), "wmf"),
                                           std::pair(device.bytes(), "wmf"), std::pair(emf.bytes(), "emf")}) {
        QImage image = Picture(bytes, extension);
        for (int y : {0, 1, 7, 8, 9, 16, 40})
            for (int x : {1, 5, 30, 77})
                EXPECT_EQ(Hex(image.pixel(x, y)), Hex(y % 8 == 0 ? blue : red)) << extension << " " << x << "," << y;
    }
}

// A monochrome pattern has no colours of its own: where its bits are clear it draws in the text colour,
// where they are set in the background colour, as both are when it draws. The pattern's top row is set;
// the left half is drawn in red on blue, the right half, after the colours change, in green on yellow.
TEST(MetafileBrushes, MonochromePatternsDrawInTheTextAndBackgroundColours)
{
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), green = qRgb(0, 255, 0), yellow = qRgb(255, 255, 0);
    auto emf = [&](int kind, const Dib& dib, int usage) {
        Emf e;
        std::int64_t header = std::int64_t(dib.header.size()), bits = std::int64_t(dib.bits.size());
        e.nullPen().add(kind, Longs({2, usage, 32, header, 32 + header, bits}) + dib.header + dib.bits).add(37, Longs({2}));
        e.colours(red, blue).rectangle(0, 0, 48, 48).colours(green, yellow).rectangle(48, 0, 96, 48);
        return std::pair(e.bytes(), "emf");
    };
    auto wmf = [&](int style, const Dib& dib) {
        Wmf w;
        w.pen(0, 5, 0, 0).add(0x0142, Words({style, 0}) + dib.packed()).select(1);
        w.colours(red, blue).rectangle(0, 0, 48, 48).colours(green, yellow).rectangle(48, 0, 96, 48);
        return std::pair(w.bytes(), "wmf");
    };
    auto device = [&] {
        Wmf w;
        std::string rows = std::string{char(0xFF), 0} + std::string(14, '\0');
        w.pen(0, 5, 0, 0).add(0x01F9, DevicePattern(8, 8, 1, rows)).select(1);
        w.colours(red, blue).rectangle(0, 0, 48, 48).colours(green, yellow).rectangle(48, 0, 96, 48);
        return std::pair(w.bytes(), "wmf");
    };
    const struct {
        const char* name;
        std::pair<QByteArray, const char*> picture;
    } cases[] = {
        {"monochrome brush", emf(93, TopRowBits(), 2)},
        {"monochrome brush with a colour table", emf(93, TopRowPattern(qRgb(0, 255, 255), qRgb(255, 0, 255)), 0)},
        {"pattern without a colour table", emf(94, TopRowBits(), 0)},
        {"plain pattern of an old metafile", wmf(3, TopRowBits())},
        {"old pattern without a colour table", wmf(5, TopRowBits())},
        {"pattern of a device bitmap", device()},
    };
    for (const auto& c : cases) {
        QImage image = Picture(c.picture.first, c.picture.second);
        for (int y : {0, 1, 7, 8, 16, 40}) {
            for (int x : {5, 30})
                EXPECT_EQ(Hex(image.pixel(x, y)), Hex(y % 8 == 0 ? blue : red)) << c.name << " " << x << "," << y;
            for (int x : {53, 77})
                EXPECT_EQ(Hex(image.pixel(x, y)), Hex(y % 8 == 0 ? yellow : green)) << c.name << " " << x << "," << y;
        }
    }
}

// A plain pattern whose bytes are no bitmap, as some writers store it (a bitmap of their own kind), makes no
// brush, as Windows makes none: the picture is drawn with the brush selected before, not refused for
// drawing too much because those bytes, read as a bitmap header, tell of 1310725 x 8193 pixels.
TEST(MetafileBrushes, APlainPatternThatIsNoBitmapMakesNoBrush)
{
    const QRgb red = qRgb(255, 0, 0);
    // Its own kind's type, width 5, height 5, 20 bytes a row, one plane of 32 bits, and the rows.
    const std::string ownBitmap = Words({0x20, 5, 5, 20}) + std::string{1, 32} + std::string(100, '\0');
    Wmf wmf;
    wmf.pen(0, 5, 0, 0).brush(1, red).add(0x0142, Words({3, 0}) + ownBitmap).select(2).rectangle(0, 0, 96, 48);
    const QByteArray bytes = wmf.bytes();
    EXPECT_EQ(testsupport::PictureLoadErrorOf([&] { Picture(bytes, "wmf"); }), "no error");
    EXPECT_EQ(Hex(Picture(bytes, "wmf").pixel(48, 24)), Hex(red));
}

// A hatched brush fills between its lines with the background colour when the background is opaque.
TEST(MetafileBrushes, HatchesShowTheBackgroundColourWhenItIsOpaque)
{
    const QRgb black = qRgb(0, 0, 0), yellow = qRgb(255, 255, 0);
    for (const auto& [mode, gap] : {std::pair(2, yellow), std::pair(1, kTransparent)}) {
        Wmf wmf;
        wmf.add(0x0102, Words({mode})).add(0x0201, Longs({Ref(yellow)}));
        wmf.pen(0, 5, 0, 0).brush(1, black, 2, 0).rectangle(0, 0, 96, 48);
        QImage image = Picture(wmf.bytes(), "wmf");
        int lines = 0, gaps = 0;
        for (int y = 4; y < 44; ++y) {
            QRgb pixel = image.pixel(40, y);
            lines += pixel == black;
            gaps += pixel == gap;
        }
        EXPECT_GT(lines, 2) << mode;
        EXPECT_EQ(lines + gaps, 40) << mode;
    }
}

// Hatch styles past the six patterns are solid: in the brush's colour, or in the text or background colour
// in use when the brush draws (set here after the brush is selected).
TEST(MetafileBrushes, SolidHatchesDrawInTheirOwnTheTextOrTheBackgroundColour)
{
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255);
    const struct {
        int hatch;
        QRgb expected;
    } cases[] = {{6, red}, {7, red}, {8, green}, {9, green}, {10, blue}, {11, blue}};
    for (const auto& c : cases) {
        Wmf wmf;
        wmf.pen(0, 5, 0, 0).brush(1, red, 2, c.hatch).colours(green, blue).rectangle(0, 0, 96, 48);
        Emf emf;
        emf.nullPen().add(39, Longs({1, 2, Ref(red), c.hatch})).add(37, Longs({1})).colours(green, blue);
        emf.rectangle(0, 0, 96, 48);
        for (const auto& [bytes, extension] : {std::pair(wmf.bytes(), "wmf"), std::pair(emf.bytes(), "emf")})
            EXPECT_EQ(Hex(Picture(bytes, extension).pixel(40, 20)), Hex(c.expected)) << c.hatch << " in " << extension;
    }
}

// ---- Bitmaps held as they are drawn

bool Near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance && qAlpha(a) == qAlpha(b);
}

// A bottom-up run-length bitmap of width x height in four colours, split into quarters at the upright
// column splitX and row splitY: top left, top right, bottom left, bottom right. A few hundred KB hold
// pictures of tens of megapixels.
Dib Quarters(int width, int height, int splitX, int splitY, const std::array<QRgb, 4>& colours)
{
    Dib dib;
    dib.header = Longs({40, width, height}) + Words({1, 8}) + Longs({1, 0, 0, 0, 4, 0});
    for (QRgb c : colours)
        dib.header += std::string{char(qBlue(c)), char(qGreen(c)), char(qRed(c)), '\0'};
    auto runs = [](int count, int index) {
        std::string out;
        for (; count > 0; count -= 255)
            out += std::string{char(std::min(count, 255)), char(index)};
        return out;
    };
    for (int row = height - 1; row >= 0; --row) {
        int top = row < splitY ? 0 : 2;
        dib.bits += runs(splitX, top) + runs(width - splitX, top + 1) + std::string("\0\0", 2);
    }
    dib.bits += std::string("\0\1", 2);
    std::string size = Le(std::int64_t(dib.bits.size()), 4);
    dib.header.replace(20, 4, size);
    return dib;
}

const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255), kYellow = qRgb(255, 255, 0);
const QSize kFrame(1920, 1440);
const QSize kScreenTarget(1920, 1080);

long StatusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    return 0;
}

// A picture loaded for the screen in a child process: the colours at the points asked, or the refusal, and
// how far its resident memory grew where that is megabytes or more. (Its address space is capped at 2 GB,
// so that a load that runs away ends there; a tighter cap would keep Qt from starting the threads it draws
// large bitmaps with.)
std::string ColoursWithinMemory(const QByteArray& bytes, long megabytes, const std::vector<QPoint>& points)
{
    return testsupport::RunWithinMemory(2048, [&] {
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
        const long before = StatusKilobytes("VmRSS:");
        std::string result;
        try {
            QImage image = LoadPictureData(bytes, "emf", "bitmaps.emf", kScreenTarget).convertToFormat(QImage::Format_ARGB32);
            for (QPoint at : points)
                result += Hex(image.pixel(at)) + " ";
        } catch (const PictureLoadError& error) {
            result = error.what();
        }
        const long grown = (StatusKilobytes("VmHWM:") - before) / 1024;
        return grown < megabytes ? result : result + " (grew by " + std::to_string(grown) + " MB)";
    });
}

std::string Colours(std::initializer_list<QRgb> colours)
{
    std::string text;
    for (QRgb c : colours)
        text += Hex(c) + " ";
    return text;
}

// A bitmap of 48 megapixels (192 MB whole) in a file of 400 KB, drawn over the picture, mirrored, or only
// in part, or magnified a hundred times so that the picture shows a few of its pixels: each is held only as
// far as it shows, shrunk to the size it is drawn at, and each quarter lands where it is drawn.
TEST(MetafileBitmaps, AreHeldOnlyAsFarAsTheyAreDrawn)
{
#ifdef SLIDEMERE_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
#endif
    const Dib dib = Quarters(8000, 6000, 4000, 3000, {kRed, kGreen, kBlue, kYellow});
    const std::vector<QPoint> quarters = {{480, 360}, {1440, 360}, {480, 1080}, {1440, 1080}};
    const QRect whole(0, 0, 8000, 6000);
    const QRect frame(QPoint(0, 0), kFrame);
    const QRect magnified(960 - 400000, 720 - 300000, 800000, 600000);
    const struct {
        const char* name;
        QRect target, source;
        std::uint32_t rop;
        std::string expected;
    } cases[] = {
        {"whole", frame, whole, 0x00CC0020, Colours({kRed, kGreen, kBlue, kYellow})},
        {"mirrored both ways", QRect(1919, 1439, -1920, -1440), whole, 0x00CC0020,
         Colours({kYellow, kBlue, kGreen, kRed})},
        // Rows of the source count from the bottom of the bitmap: its bottom right quarter.
        {"a quarter", frame, QRect(4000, 0, 4000, 3000), 0x00CC0020, Colours({kYellow, kYellow, kYellow, kYellow})},
        {"magnified a hundred times", magnified, whole, 0x008800C6, Colours({kRed, kGreen, kBlue, kYellow})},
    };
    for (const auto& c : cases) {
        Emf emf;
        emf.nullPen().brush(1, qRgb(255, 255, 255)).rectangle(0, 0, kFrame.width(), kFrame.height());
        emf.stretchDibPart(c.target, c.source, dib, c.rop);
        const QByteArray bytes = emf.bytes(kFrame);
        ASSERT_LT(bytes.size(), 1 << 20);
        EXPECT_EQ(ColoursWithinMemory(bytes, 64, quarters), c.expected) << c.name;
    }
}

// A brush repeats its bitmap in the picture's pixels from its corner, so of a bitmap of 48 megapixels only
// what the picture covers is held.
TEST(MetafileBitmaps, PatternBrushesHoldWhatThePictureShows)
{
#ifdef SLIDEMERE_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
#endif
    Emf emf;
    emf.nullPen().patternBrush(2, Quarters(8000, 6000, 1000, 700, {kRed, kGreen, kBlue, kYellow}));
    emf.rectangle(0, 0, kFrame.width(), kFrame.height());
    EXPECT_EQ(ColoursWithinMemory(emf.bytes(kFrame), 64, {{500, 350}, {1500, 350}, {500, 1000}, {1500, 1000}}),
              Colours({kRed, kGreen, kBlue, kYellow}));
}

// A bitmap whose pixels are a whole PNG or JPEG picture of 24 megapixels (96 MB whole) is read shrunk to
// the size it is drawn at, or only the part drawn of it at its own size.
TEST(MetafileBitmaps, APictureABitmapHoldsIsReadAsFarAsItIsDrawn)
{
#ifdef SLIDEMERE_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
#endif
    const std::pair<int, std::string> pictures[] = {
        {5, testsupport::WhitePng(6000, 4000, false)},
        {4, testsupport::FlatJpeg(6000, 4000, 255, 128, 128)},
    };
    const QRect frame(QPoint(0, 0), kFrame);
    for (const auto& [compression, picture] : pictures) {
        Dib dib;
        dib.header = Longs({40, 6000, 4000}) + Words({1, 0}) + Longs({compression, std::int64_t(picture.size()), 0, 0, 0, 0});
        dib.bits = Pad(picture, 4);
        for (QRect source : {QRect(0, 0, 6000, 4000), QRect(100, 100, 1920, 1440)}) {
            Emf emf;
            emf.stretchDibPart(frame, source, dib, 0x00CC0020);
            EXPECT_EQ(ColoursWithinMemory(emf.bytes(kFrame), 64, {{960, 720}}), Colours({qRgb(255, 255, 255)}))
                << compression << " from " << source.width() << "x" << source.height();
        }
    }
}

// Patterns the size of the picture, each in a slot of its own: fourteen of them (155 MB) from a file of 2 KB
// are refused once those alive hold more than twice the picture and 16 MB, as no real file needs.
TEST(MetafileBitmaps, PatternBrushesAliveHoldAFewPicturesAtMost)
{
#ifdef SLIDEMERE_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
#endif
    const Dib dib = Quarters(kFrame.width(), kFrame.height(), 1, 1, {kRed, kGreen, kBlue, kYellow});
    Emf emf;
    for (int slot = 2; slot < 16; ++slot)
        emf.patternBrush(slot, dib);
    emf.rectangle(0, 0, kFrame.width(), kFrame.height());
    const QByteArray bytes = emf.bytes(kFrame);
    const std::string result = ColoursWithinMemory(bytes, 96, {{0, 0}});
    EXPECT_EQ(result, "bitmaps.emf: cannot read: the metafile draws too much");
}

// Shrunk or cut, a bitmap shows as it shows whole: a detailed bitmap drawn at a third of its size matches
// its blocks' averages, and one drawn in part at its own size matches that part cut out beforehand.
TEST(MetafileBitmaps, DrawShrunkOrInPartAsWhole)
{
    // 192x96, 24 bits a pixel, bottom-up: every pixel its own colour.
    auto colourAt = [](int x, int y) { return qRgb((x * 7) % 256, (y * 5) % 256, (x * y) % 256); };
    auto dibOf = [&](QRect area) {
        Dib dib;
        dib.header = Longs({40, area.width(), area.height()}) + Words({1, 24}) + Longs({0, 0, 0, 0, 0, 0});
        for (int y = area.bottom(); y >= area.top(); --y) {
            std::string row;
            for (int x = area.left(); x <= area.right(); ++x) {
                QRgb c = colourAt(x, y);
                row += std::string{char(qBlue(c)), char(qGreen(c)), char(qRed(c))};
            }
            dib.bits += Pad(row, 4);
        }
        return dib;
    };
    const QRect all(0, 0, 192, 96);
    // Drawn into 64x32 of the picture from 192x96: each pixel the average of 3x3.
    Emf shrunk;
    shrunk.stretchDibPart(QRect(0, 0, 64, 32), all, dibOf(all), 0x00CC0020);
    QImage image = Picture(shrunk.bytes(), "emf");
    for (QPoint at : {QPoint(10, 10), QPoint(40, 20), QPoint(60, 5)}) {
        int red = 0, green = 0, blue = 0;
        for (int y = 3 * at.y(); y < 3 * at.y() + 3; ++y)
            for (int x = 3 * at.x(); x < 3 * at.x() + 3; ++x)
                red += qRed(colourAt(x, y)), green += qGreen(colourAt(x, y)), blue += qBlue(colourAt(x, y));
        EXPECT_TRUE(Near(image.pixel(at), qRgb(red / 9, green / 9, blue / 9), 24))
            << at.x() << "," << at.y() << ": " << Hex(image.pixel(at));
    }
    // The part 40,30 to 140,70 (rows counted from the bottom), at its own size and shifted half off the
    // picture, against that part as a bitmap of its own.
    const QRect part(40, 26, 100, 40);
    Emf cut, alone;
    cut.stretchDibPart(QRect(-50, 10, 100, 40), QRect(part.x(), 96 - part.bottom() - 1, 100, 40), dibOf(all), 0x00CC0020);
    alone.stretchDibPart(QRect(-50, 10, 100, 40), QRect(0, 0, 100, 40), dibOf(part), 0x00CC0020);
    EXPECT_TRUE(Picture(cut.bytes(), "emf") == Picture(alone.bytes(), "emf"));
}

// The picture's own size is told whatever size it is drawn at, as the settings dialog shows it.
TEST(MetafileSize, TheOwnSizeIsToldWhenDrawnSmaller)
{
    testsupport::TempDir folder;
    Wmf measured;
    measured.pen(0, 5, 0, 0).brush(1, kRed).rectangle(10, 20, 60, 50);
    const std::pair<std::string, QByteArray> files[] = {
        {"framed.emf", Emf().ground(kRed).bytes()},
        {"placed.wmf", Wmf().ground(kRed).bytes()},
        {"measured.wmf", measured.bytes(std::nullopt)},
    };
    const QSize own[] = {QSize(96, 48), QSize(96, 48), QSize(50, 30)};
    for (std::size_t i = 0; i < std::size(files); ++i) {
        const std::string path = folder.write(files[i].first, files[i].second.toStdString()).string();
        QSize size;
        const QImage image = pictures::LoadPicture(path, QSize(8, 4), {}, &size);
        EXPECT_LT(image.width(), own[i].width()) << files[i].first;
        EXPECT_EQ(size, own[i]) << files[i].first;
    }
}

// Where the caller says the size it shows the picture at, the picture is drawn at that size, larger than its
// own too, and the caller still learns its own size; a part the caller keeps is cut from the picture at its
// own size.
TEST(MetafileSize, IsDrawnAtTheSizeTheCallerShowsItAt)
{
    testsupport::TempDir folder;
    Wmf measured;
    measured.pen(0, 5, 0, 0).brush(1, kRed).rectangle(10, 20, 60, 50);
    const std::pair<std::string, QByteArray> files[] = {
        {"framed.emf", Emf().ground(kRed).bytes()},
        {"placed.wmf", Wmf().ground(kRed).bytes()},
        {"measured.wmf", measured.bytes(std::nullopt)},
    };
    const QSize own[] = {QSize(96, 48), QSize(96, 48), QSize(50, 30)};
    for (std::size_t i = 0; i < std::size(files); ++i) {
        const std::string path = folder.write(files[i].first, files[i].second.toStdString()).string();
        std::vector<QSize> asked;
        const pictures::PictureTarget enlarged(QSize(8, 4), [&](QSize size) {
            asked.push_back(size);
            return QSize(size.width() * 4, size.height() * 3);
        });
        QSize size;
        const QImage image = pictures::LoadPicture(path, enlarged, {}, &size);
        EXPECT_EQ(image.size(), QSize(own[i].width() * 4, own[i].height() * 3)) << files[i].first;
        EXPECT_EQ(size, own[i]) << files[i].first;
        EXPECT_EQ(asked, std::vector<QSize>{own[i]}) << files[i].first;
        EXPECT_EQ(Hex(image.pixel(image.width() - 1, image.height() - 1)), Hex(kRed)) << files[i].first;

        const QImage whole = pictures::LoadPicture(path);
        const QRect part(3, 4, 20, 10);
        EXPECT_EQ(pictures::LoadPicture(path, enlarged, [&](QSize) { return part; }), whole.copy(part))
            << files[i].first;
        EXPECT_EQ(pictures::LoadPicture(path, enlarged, [](QSize) { return QRect(); }).size(), image.size())
            << files[i].first;
    }
}

// A metafile is read a record at a time: one of hundreds of megabytes whose records draw little takes
// little memory. (The large records lie in holes of the files, which take no room on the disk.)
TEST(MetafileSize, ALargeFileIsReadARecordAtATime)
{
#ifdef SLIDEMERE_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
#endif
    constexpr std::int64_t kLarge = std::int64_t(256) << 20;
    testsupport::TempDir folder;
    // An enhanced metafile with a comment of 256 MB between two rectangles; an old one with an escape.
    Emf emfStart;
    emfStart.nullPen().brush(1, kRed).rectangle(0, 0, 48, 48);
    std::string emf = emfStart.bytes().toStdString();
    emf.resize(emf.size() - 20); // its end-of-file record follows the comment
    emf += Le(70, 4) + Le(8 + kLarge, 4);
    const std::string emfEnd = Emf().brush(2, kBlue).rectangle(48, 0, 96, 48).records() + Le(14, 4) + Le(20, 4)
                               + Longs({0, 16, 20});

    Wmf wmfStart;
    wmfStart.ground(kRed);
    std::string wmf = wmfStart.bytes().toStdString();
    wmf.resize(wmf.size() - 6); // and its end-of-file record the escape
    wmf += Le(3 + kLarge / 2, 4) + Le(0x0626, 2);
    const std::string wmfEnd = Le(3, 4) + Le(0, 2);

    for (const auto& [name, start, end] : {std::tuple("large.emf", emf, emfEnd), std::tuple("large.wmf", wmf, wmfEnd)}) {
        const std::filesystem::path path = folder.write(name, start);
        std::filesystem::resize_file(path, start.size() + std::uint64_t(kLarge));
        std::ofstream(path, std::ios::binary | std::ios::app) << end;
        const std::string result = testsupport::RunWithinMemory(64, [&] {
            QImage image = pictures::LoadPicture(path.string()).convertToFormat(QImage::Format_ARGB32);
            return Hex(image.pixel(24, 24)) + " " + Hex(image.pixel(72, 24)) + " ";
        });
        EXPECT_EQ(result, Colours({kRed, std::string(name) == "large.emf" ? kBlue : kRed})) << name;
    }
}

// ---- Old metafiles without a size

// Without a placeable header or a window extent, the picture is the extent of what the records draw.
TEST(MetafileSize, AnOldMetafileWithoutASizeIsAsLargeAsItsDrawing)
{
    const QRgb red = qRgb(255, 0, 0);
    Wmf shapes;
    shapes.pen(0, 5, 0, 0).brush(1, red).rectangle(10, 20, 60, 50);
    QImage image = Picture(shapes.bytes(std::nullopt), "wmf");
    ASSERT_EQ(image.size(), QSize(50, 30));
    for (QPoint at : {QPoint(0, 0), QPoint(49, 0), QPoint(0, 29), QPoint(49, 29), QPoint(25, 15)})
        EXPECT_EQ(Hex(image.pixel(at)), Hex(red)) << at.x() << "," << at.y();

    Wmf text;
    text.font(0, 20, 0, "DejaVu Sans").add(0x0521, Words({2}) + "Hi" + Words({100, 200}));
    image = Picture(text.bytes(std::nullopt), "wmf");
    EXPECT_GE(image.width(), 15);
    EXPECT_LE(image.width(), 40);
    EXPECT_GE(image.height(), 15);
    EXPECT_LE(image.height(), 30);
    EXPECT_TRUE(InkBetween(image, 0, image.width()));

    // Nothing drawn and nothing said: there is no picture.
    Wmf empty;
    empty.add(0x0102, Words({1}));
    try {
        LoadPictureData(empty.bytes(std::nullopt), "wmf", "empty.wmf");
        ADD_FAILURE() << "an empty metafile without a size was drawn";
    } catch (const PictureLoadError& error) {
        EXPECT_NE(std::string(error.what()).find("size"), std::string::npos) << error.what();
    }
}

} // namespace
