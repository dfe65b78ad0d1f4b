#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include <QByteArray>

#include "pictures/ByteFields.h"
#include "pictures/PictureSource.h"

// A cursor over a picture source with ByteReader's checks, reading ahead a piece at a time: what it holds is
// one piece (no more than its range has), or the largest count take() was asked for, never the file. Several
// cursors may read the same source at once (one per channel of a planar picture); each keeps its own place
// and its own piece.
namespace pictures {

class SourceReader : public ByteFields<SourceReader> {
public:
    // Bytes read ahead at a time, where the range has that many.
    static constexpr std::size_t kPiece = 64 * 1024;

    // The whole source.
    explicit SourceReader(const PictureSource& source);
    // The count bytes of source from offset on, as a cursor of their own; FormatError("truncated data")
    // unless they are in the source.
    SourceReader(const PictureSource& source, std::uint64_t offset, std::uint64_t count);

    std::uint64_t size() const { return size_; }
    std::uint64_t position() const { return position_; }
    std::uint64_t remaining() const { return size_ - position_; }
    bool atEnd() const { return position_ >= size_; }

    // FormatError("offset beyond the end of the file") past the end.
    void seek(std::uint64_t offset);
    void skip(std::uint64_t count);

    // The next count bytes, checked; the pointer stays valid until the next call on this cursor. A cursor
    // holds as many bytes as it was last asked for, so readers ask for pieces: a header, a row, a chunk.
    const std::uint8_t* take(std::uint64_t count);
    // Copies the next count bytes into out, checked; large counts go straight from the source.
    void read(void* out, std::uint64_t count);
    // The next count bytes, checked, as a cursor of their own; this one moves past them.
    SourceReader takeReader(std::uint64_t count);
    // The next count bytes, checked, copied out: for a block a reader works on whole (a header, a colour
    // table, a compressed chunk).
    QByteArray takeBytes(std::uint64_t count);

private:
    bool holds(std::uint64_t count) const;
    void fill(std::uint64_t count);

    const PictureSource& source_;
    const std::uint8_t* memory_ = nullptr; // the range's bytes when the source is in memory
    std::uint64_t start_ = 0;              // where the range starts in the source
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    std::vector<std::uint8_t> piece_;
    std::uint64_t pieceAt_ = 0; // the position of piece_'s first byte
    std::uint64_t pieceFill_ = 0;
};

} // namespace pictures
