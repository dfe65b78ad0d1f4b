#include <algorithm>
#include <array>
#include <vector>

#include "pictures/PictureFormat.h"
#include "pictures/PictureRows.h"
#include "pictures/SourceReader.h"

// Silicon Graphics image files: verbatim or run-length encoded, 8 or 16 bits per channel, one to four
// channels (grey, grey and alpha, RGB, RGBA), rows stored bottom up, each channel as its own plane. A row of
// every channel is read at a time, each channel through a cursor of its own, and goes into the held size.
namespace pictures {
namespace {

constexpr std::uint16_t kMagic = 474;
constexpr std::size_t kHeaderSize = 512;

class Sgi {
public:
    explicit Sgi(const PictureInput& input) : input_(input), in_(input.source) {}

    QImage read()
    {
        if (in_.u16be() != kMagic)
            Fail("not an SGI image file");
        const int storage = in_.u8();
        bytesPerChannel_ = in_.u8();
        const int dimension = in_.u16be();
        width_ = in_.u16be();
        height_ = in_.u16be();
        channels_ = in_.u16be();
        if (storage > 1 || (bytesPerChannel_ != 1 && bytesPerChannel_ != 2))
            Fail("unsupported SGI storage");
        if (dimension == 1)
            height_ = 1;
        if (dimension < 3)
            channels_ = 1;
        if (dimension < 1 || dimension > 3 || channels_ < 1)
            Fail("invalid SGI dimensions");
        encoded_ = storage == 1;
        const HeldSize held = HeldFor(input_, width_, height_, kBottomUp);
        const std::uint64_t data = in_.size() > kHeaderSize ? in_.size() - kHeaderSize : 0;
        if (encoded_) {
            checkRowTables();
            // A code of one sample copies or repeats up to 127 of them; rows may share their data.
            CheckStoredRoom(width_, height_, data, 127.0 / (2 * bytesPerChannel_));
        } else {
            CheckStoredRoom(width_, height_, data, 1.0 / bytesPerChannel_);
        }

        const int used = std::min(channels_, 4);
        const bool alpha = used == 2 || used == 4;
        PictureRows rows(width_, height_, held, alpha ? RowAlpha::Straight : RowAlpha::None, kBottomUp);
        for (int z = 0; z < used; ++z)
            planes_.push_back(in_);
        if (encoded_)
            startRowTables(used);
        std::array<std::vector<std::uint8_t>, 4> samples;
        for (int z = 0; z < used; ++z)
            samples[std::size_t(z)].resize(std::size_t(width_));
        return rows.Read([&](PictureRows& r) {
            const int y = r.rowsDone();
            for (int z = 0; z < used; ++z) {
                if (encoded_)
                    encodedRow(z, samples[std::size_t(z)].data());
                else
                    verbatimRow(z, y, samples[std::size_t(z)].data());
            }
            if (r.keepsNextRow()) {
                QRgb* line = r.nextRow();
                for (int x = 0; x < width_; ++x)
                    line[x] = Pixel(samples, used, std::size_t(x));
            }
            r.rowDone();
        });
    }

private:
    // The samples of used channels: grey and alpha for one or two, red, green, blue and alpha for more.
    static QRgb Pixel(const std::array<std::vector<std::uint8_t>, 4>& samples, int used, std::size_t x)
    {
        if (used <= 2) {
            const int grey = samples[0][x];
            return qRgba(grey, grey, grey, used == 2 ? samples[1][x] : 255);
        }
        return qRgba(samples[0][x], samples[1][x], samples[2][x], used == 4 ? samples[3][x] : 255);
    }

    // Samples are kept at 8 bits: the high byte of a 16-bit sample.
    std::uint8_t sample(const std::uint8_t* p) const { return p[0]; }

    std::uint64_t planeBytes() const { return std::uint64_t(width_) * height_ * bytesPerChannel_; }

    // The bytes of a row of channel z, valid until that channel's next row is read. A row whose data lies
    // beyond the file's end is where a file cut short ends.
    ByteReader rowData(int z, std::uint64_t offset, std::uint64_t length)
    {
        SourceReader& channel = planes_[std::size_t(z)];
        if (offset > channel.size())
            throw DataEnded();
        channel.seek(offset);
        return ByteReader(TakeBeforeEnd(channel, length), std::size_t(length));
    }

    void verbatimRow(int z, int y, std::uint8_t* out)
    {
        const std::uint64_t rowBytes = std::uint64_t(width_) * bytesPerChannel_;
        ByteReader row = rowData(z, kHeaderSize + planeBytes() * z + rowBytes * y, rowBytes);
        const std::uint8_t* data = row.take(rowBytes);
        for (int x = 0; x < width_; ++x)
            out[x] = sample(data + std::size_t(x) * bytesPerChannel_);
    }

    // The offset table, then the length table, one entry per row of every channel. Rows may share their
    // data, so only the tables bound the file's size.
    void checkRowTables() const
    {
        if (kHeaderSize + std::uint64_t(height_) * channels_ * 8 > in_.size())
            Fail("truncated row tables");
    }

    // Each channel's entries in the two tables, read in order as its rows are.
    void startRowTables(int used)
    {
        const std::uint64_t rows = std::uint64_t(height_) * channels_;
        for (int z = 0; z < used; ++z) {
            offsets_.push_back(in_);
            offsets_.back().seek(kHeaderSize + std::uint64_t(z) * height_ * 4);
            lengths_.push_back(in_);
            lengths_.back().seek(kHeaderSize + (rows + std::uint64_t(z) * height_) * 4);
        }
    }

    void encodedRow(int z, std::uint8_t* out)
    {
        const std::uint32_t start = offsets_[std::size_t(z)].u32be();
        const std::uint32_t length = lengths_[std::size_t(z)].u32be();
        ByteReader row = rowData(z, start, length);
        std::fill(out, out + width_, 0);
        unpackRow(row, out);
    }

    // Each code's low seven bits count samples: a set high bit copies them, a clear one repeats one. A code
    // of zero ends the row; a full row may leave it out, and some writers count the row's length without it.
    // A row it ends early is damaged: what it holds is shown, the rest of the row left blank.
    void unpackRow(ByteReader& row, std::uint8_t* out) const
    {
        int x = 0;
        while (x < width_) {
            const std::uint8_t* code = row.take(bytesPerChannel_);
            int count = code[bytesPerChannel_ - 1] & 0x7f;
            if (count == 0)
                return;
            if (x + count > width_)
                Fail("run beyond the end of a row");
            if (code[bytesPerChannel_ - 1] & 0x80) {
                for (int i = 0; i < count; ++i)
                    out[x++] = sample(row.take(bytesPerChannel_));
            } else {
                std::uint8_t value = sample(row.take(bytesPerChannel_));
                for (int i = 0; i < count; ++i)
                    out[x++] = value;
            }
        }
    }

    const PictureInput& input_;
    SourceReader in_;
    std::vector<SourceReader> planes_, offsets_, lengths_; // each channel's rows and its table entries
    bool encoded_ = false;
    int bytesPerChannel_ = 1;
    int width_ = 0, height_ = 0, channels_ = 0;
};

} // namespace

QImage ReadSgi(const PictureInput& input) { return Sgi(input).read(); }

} // namespace pictures
