#include "pictures/SourceReader.h"

#include <algorithm>

#include "pictures/PictureFormat.h"

namespace pictures {

SourceReader::SourceReader(const PictureSource& source) : SourceReader(source, 0, source.size()) {}

SourceReader::SourceReader(const PictureSource& source, std::uint64_t offset, std::uint64_t count)
    : source_(source), start_(offset), size_(count)
{
    if (offset > source.size() || count > source.size() - offset)
        Fail("truncated data");
    if (const QByteArray* bytes = source.memory())
        memory_ = reinterpret_cast<const std::uint8_t*>(bytes->constData()) + offset;
}

void SourceReader::seek(std::uint64_t offset)
{
    if (offset > size_)
        Fail("offset beyond the end of the file");
    position_ = offset;
}

void SourceReader::skip(std::uint64_t count)
{
    if (count > remaining())
        Fail("offset beyond the end of the file");
    position_ += count;
}

bool SourceReader::holds(std::uint64_t count) const
{
    return position_ >= pieceAt_ && position_ - pieceAt_ <= pieceFill_ && count <= pieceFill_ - (position_ - pieceAt_);
}

// Reads a piece from the position on: at least count bytes, and a whole piece where the range has it. The
// buffer is no larger than the piece, so a cursor over a small range (one of many channels read beside each
// other) holds no more than its range; one grown for a large take is let go once pieces are small again.
void SourceReader::fill(std::uint64_t count)
{
    const std::uint64_t wanted = std::max<std::uint64_t>(count, std::min<std::uint64_t>(kPiece, remaining()));
    if (piece_.size() < wanted || (piece_.size() > kPiece && wanted <= kPiece))
        std::vector<std::uint8_t>(std::size_t(wanted)).swap(piece_);
    pieceFill_ = 0;
    source_.read(start_ + position_, piece_.data(), std::size_t(wanted));
    pieceAt_ = position_;
    pieceFill_ = wanted;
}

const std::uint8_t* SourceReader::take(std::uint64_t count)
{
    if (count > remaining())
        Fail("truncated data");
    if (memory_) {
        const std::uint8_t* start = memory_ + position_;
        position_ += count;
        return start;
    }
    if (!holds(count))
        fill(count);
    const std::uint8_t* start = piece_.data() + (position_ - pieceAt_);
    position_ += count;
    return start;
}

void SourceReader::read(void* out, std::uint64_t count)
{
    if (count > remaining())
        Fail("truncated data");
    if (count == 0)
        return;
    if (memory_ || holds(count) || count < kPiece) {
        std::memcpy(out, take(count), std::size_t(count));
        return;
    }
    source_.read(start_ + position_, out, std::size_t(count));
    position_ += count;
}

SourceReader SourceReader::takeReader(std::uint64_t count)
{
    if (count > remaining())
        Fail("truncated data");
    SourceReader part(source_, start_ + position_, count);
    position_ += count;
    return part;
}

QByteArray SourceReader::takeBytes(std::uint64_t count)
{
    if (count > remaining())
        Fail("truncated data");
    QByteArray bytes(qsizetype(count), Qt::Uninitialized);
    read(bytes.data(), count);
    return bytes;
}

} // namespace pictures
