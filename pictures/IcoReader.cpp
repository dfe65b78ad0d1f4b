#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "pictures/PictureFormat.h"
#include "pictures/SourceReader.h"

// Windows icon files: a directory of pictures of one icon, each a bitmap (colours and a transparency mask)
// or a whole PNG picture. Each picture's own header says its size and depth; the directory's copy of them
// is often wrong (0 for 256, a depth no picture has), so it only locates the pictures.
namespace pictures {
namespace {

constexpr std::uint16_t kIcon = 1;
constexpr std::uint16_t kCursor = 2;
constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

struct Picture {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    bool png = false;
    std::int64_t pixels = 0;
    int depth = 0;
};

int PngChannels(int colourType)
{
    switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

// The size and depth a picture's own header gives: the PNG's header chunk, or the bitmap's info header,
// whose height covers the mask too.
void Describe(SourceReader data, Picture& picture)
{
    if (data.size() >= 8 && std::memcmp(data.take(8), kPngSignature, 8) == 0) {
        picture.png = true;
        data.seek(16);
        // Either side beyond the pixel limit is refused when the picture is read; here it only ranks.
        const std::int64_t width = std::min<std::int64_t>(data.u32be(), kMaxPixels + 1);
        const std::int64_t height = std::min<std::int64_t>(data.u32be(), kMaxPixels + 1);
        const int bitDepth = data.u8();
        picture.pixels = width * height;
        picture.depth = bitDepth * PngChannels(data.u8());
        return;
    }
    data.seek(0);
    const std::uint32_t headerSize = data.u32le();
    if (headerSize == 12) {
        const std::int64_t width = data.u16le(), height = data.u16le();
        data.skip(2);
        picture.pixels = width * (height / 2);
        picture.depth = data.u16le();
        return;
    }
    const std::int64_t width = data.s32le(), height = data.s32le();
    data.skip(2);
    picture.pixels = width * (std::abs(height) / 2);
    picture.depth = data.u16le();
}

std::vector<Picture> ReadDirectory(const PictureSource& source)
{
    SourceReader in(source);
    if (in.u16le() != 0)
        Fail("not a valid ico file");
    const std::uint16_t type = in.u16le();
    const std::uint16_t count = in.u16le();
    if ((type != kIcon && type != kCursor) || count == 0)
        Fail("not a valid ico file");
    std::vector<Picture> pictures;
    for (int i = 0; i < count; ++i) {
        in.skip(8); // the directory's size, colours and depth, and the hot spot of a cursor
        Picture picture;
        picture.size = in.u32le();
        picture.offset = in.u32le();
        if (picture.offset > in.size() || picture.size > in.size() - picture.offset)
            Fail("a picture of the icon lies beyond the end of the file");
        Describe(SourceReader(source, picture.offset, picture.size), picture);
        pictures.push_back(picture);
    }
    return pictures;
}

} // namespace

// The largest picture shows the icon best, and of equal sizes the deepest. A PNG picture is read in place,
// from its range of the icon's bytes.
QImage ReadIco(const PictureInput& input)
{
    const std::vector<Picture> pictures = ReadDirectory(input.source);
    const Picture* best = &pictures.front();
    for (const Picture& picture : pictures)
        if (picture.pixels > best->pixels || (picture.pixels == best->pixels && picture.depth > best->depth))
            best = &picture;
    if (!best->png)
        return ReadIconBitmap(SourceReader(input.source, best->offset, best->size), input);
    const PictureSource png = input.source.range(best->offset, best->size);
    return ReadPng(PictureInput{png, input.targetSize, {}, input.part});
}

} // namespace pictures
