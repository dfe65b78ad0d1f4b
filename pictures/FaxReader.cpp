#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "pictures/PictureFormat.h"
#include "pictures/PictureRows.h"
#include "pictures/SourceReader.h"

// Group 3 fax pages as a fax modem stores them, without a TIFF wrapper: rows of 1728 pixels, each
// introduced by an end-of-line code. A page is coded one-dimensionally (modified Huffman: alternating
// white and black runs, white first) or two-dimensionally (modified READ: a bit after each end of line
// says whether the row is coded on its own or by its changes against the row above). End-of-line codes
// in a row end the page; a page without that mark was cut short. Modems differ in the order of the bits
// within each byte and the page does not say its coding, so every combination is tried and the one that
// decodes more rows wins. A damaged row is kept as far as it decoded and the reading picks up at the
// next end-of-line code.
namespace pictures {
namespace {

constexpr int kFaxWidth = 1728;
constexpr std::size_t kMaxRows = std::size_t(kMaxPixels / kFaxWidth);

struct Code {
    const char* bits;
    int run;
};

// Runs of 0 to 63 pixels end a run; the longer ones (multiples of 64) are followed by one of those.
constexpr Code kWhiteCodes[] = {
    {"00110101", 0},     {"000111", 1},       {"0111", 2},         {"1000", 3},         {"1011", 4},
    {"1100", 5},         {"1110", 6},         {"1111", 7},         {"10011", 8},        {"10100", 9},
    {"00111", 10},       {"01000", 11},       {"001000", 12},      {"000011", 13},      {"110100", 14},
    {"110101", 15},      {"101010", 16},      {"101011", 17},      {"0100111", 18},     {"0001100", 19},
    {"0001000", 20},     {"0010111", 21},     {"0000011", 22},     {"0000100", 23},     {"0101000", 24},
    {"0101011", 25},     {"0010011", 26},     {"0100100", 27},     {"0011000", 28},     {"00000010", 29},
    {"00000011", 30},    {"00011010", 31},    {"00011011", 32},    {"00010010", 33},    {"00010011", 34},
    {"00010100", 35},    {"00010101", 36},    {"00010110", 37},    {"00010111", 38},    {"00101000", 39},
    {"00101001", 40},    {"00101010", 41},    {"00101011", 42},    {"00101100", 43},    {"00101101", 44},
    {"00000100", 45},    {"00000101", 46},    {"00001010", 47},    {"00001011", 48},    {"01010010", 49},
    {"01010011", 50},    {"01010100", 51},    {"01010101", 52},    {"00100100", 53},    {"00100101", 54},
    {"01011000", 55},    {"01011001", 56},    {"01011010", 57},    {"01011011", 58},    {"01001010", 59},
    {"01001011", 60},    {"00110010", 61},    {"00110011", 62},    {"00110100", 63},    {"11011", 64},
    {"10010", 128},      {"010111", 192},     {"0110111", 256},    {"00110110", 320},   {"00110111", 384},
    {"01100100", 448},   {"01100101", 512},   {"01101000", 576},   {"01100111", 640},   {"011001100", 704},
    {"011001101", 768},  {"011010010", 832},  {"011010011", 896},  {"011010100", 960},  {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280}, {"011011010", 1344},
    {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536}, {"010011010", 1600}, {"011000", 1664},
    {"010011011", 1728},
};

constexpr Code kBlackCodes[] = {
    {"0000110111", 0},      {"010", 1},             {"11", 2},              {"10", 3},
    {"011", 4},             {"0011", 5},            {"0010", 6},            {"00011", 7},
    {"000101", 8},          {"000100", 9},          {"0000100", 10},        {"0000101", 11},
    {"0000111", 12},        {"00000100", 13},       {"00000111", 14},       {"000011000", 15},
    {"0000010111", 16},     {"0000011000", 17},     {"0000001000", 18},     {"00001100111", 19},
    {"00001101000", 20},    {"00001101100", 21},    {"00000110111", 22},    {"00000101000", 23},
    {"00000010111", 24},    {"00000011000", 25},    {"000011001010", 26},   {"000011001011", 27},
    {"000011001100", 28},   {"000011001101", 29},   {"000001101000", 30},   {"000001101001", 31},
    {"000001101010", 32},   {"000001101011", 33},   {"000011010010", 34},   {"000011010011", 35},
    {"000011010100", 36},   {"000011010101", 37},   {"000011010110", 38},   {"000011010111", 39},
    {"000001101100", 40},   {"000001101101", 41},   {"000011011010", 42},   {"000011011011", 43},
    {"000001010100", 44},   {"000001010101", 45},   {"000001010110", 46},   {"000001010111", 47},
    {"000001100100", 48},   {"000001100101", 49},   {"000001010010", 50},   {"000001010011", 51},
    {"000000100100", 52},   {"000000110111", 53},   {"000000111000", 54},   {"000000100111", 55},
    {"000000101000", 56},   {"000001011000", 57},   {"000001011001", 58},   {"000000101011", 59},
    {"000000101100", 60},   {"000001011010", 61},   {"000001100110", 62},   {"000001100111", 63},
    {"0000001111", 64},     {"000011001000", 128},  {"000011001001", 192},  {"000001011011", 256},
    {"000000110011", 320},  {"000000110100", 384},  {"000000110101", 448},  {"0000001101100", 512},
    {"0000001101101", 576}, {"0000001001010", 640}, {"0000001001011", 704}, {"0000001001100", 768},
    {"0000001001101", 832}, {"0000001110010", 896}, {"0000001110011", 960}, {"0000001110100", 1024},
    {"0000001110101", 1088}, {"0000001110110", 1152}, {"0000001110111", 1216}, {"0000001010010", 1280},
    {"0000001010011", 1344}, {"0000001010100", 1408}, {"0000001010101", 1472}, {"0000001011010", 1536},
    {"0000001011011", 1600}, {"0000001100100", 1664}, {"0000001100101", 1728},
};

// Long runs shared by both colours.
constexpr Code kLongCodes[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

constexpr int kLongestCode = 13;

// Every code, indexed by its length and value; -1 where no code of that length has that value.
class CodeTable {
public:
    explicit CodeTable(const Code* codes, std::size_t count)
    {
        for (auto& byLength : runs_)
            byLength.fill(-1);
        auto add = [this](const Code& code) {
            int length = int(std::strlen(code.bits));
            int value = 0;
            for (int i = 0; i < length; ++i)
                value = value << 1 | (code.bits[i] == '1');
            runs_[std::size_t(length)][std::size_t(value)] = std::int16_t(code.run);
        };
        for (std::size_t i = 0; i < count; ++i)
            add(codes[i]);
        for (const Code& code : kLongCodes)
            add(code);
    }

    int run(int length, int value) const { return runs_[std::size_t(length)][std::size_t(value)]; }

private:
    std::array<std::array<std::int16_t, 1 << kLongestCode>, kLongestCode + 1> runs_{};
};

const CodeTable& WhiteTable()
{
    static const CodeTable table(kWhiteCodes, std::size(kWhiteCodes));
    return table;
}

const CodeTable& BlackTable()
{
    static const CodeTable table(kBlackCodes, std::size(kBlackCodes));
    return table;
}

// The page's bits in the modem's order, read from the file a piece at a time; a few bytes ahead are held so
// that an end of line can be seen before it is read.
class BitStream {
public:
    BitStream(const PictureSource& source, bool lowBitFirst)
        : in_(source), bits_(source.size() * 8), lowBitFirst_(lowBitFirst)
    {
    }

    bool atEnd() const { return pos_ >= bits_; }
    // Past the end the stream reads as zeros, which no row can take for a code.
    int bit()
    {
        if (atEnd())
            return 0;
        fillAhead();
        const int bit = int(ahead_ >> 63);
        ahead_ <<= 1;
        --aheadCount_;
        ++pos_;
        return bit;
    }
    // True when the next eight bits are zero: no code has that many leading zeros, only an end of line.
    bool atEndOfLine()
    {
        if (bits_ - pos_ < 8)
            return false;
        fillAhead();
        return (ahead_ >> 56) == 0;
    }
    // Skips to just after the next end-of-line code (eleven or more zeros and a one); false at the end.
    bool skipEndOfLine()
    {
        int zeros = 0;
        while (!atEnd()) {
            if (!bit())
                ++zeros;
            else if (zeros >= 11)
                return true;
            else
                zeros = 0;
        }
        return false;
    }

private:
    // Keeps at least eight bits ahead, first bit highest, where the file has them.
    void fillAhead()
    {
        while (aheadCount_ <= 56 && !in_.atEnd()) {
            std::uint8_t byte = in_.u8();
            if (lowBitFirst_)
                byte = Reversed(byte);
            ahead_ |= std::uint64_t(byte) << (56 - aheadCount_);
            aheadCount_ += 8;
        }
    }

    static std::uint8_t Reversed(std::uint8_t byte)
    {
        std::uint8_t out = 0;
        for (int i = 0; i < 8; ++i)
            out = std::uint8_t(out << 1 | ((byte >> i) & 1));
        return out;
    }

    SourceReader in_;
    std::uint64_t bits_;
    std::uint64_t pos_ = 0;
    std::uint64_t ahead_ = 0;
    int aheadCount_ = 0;
    bool lowBitFirst_;
};

// What decoding a page found: how many rows, how many of them whole, and how it ended.
struct Page {
    int rows = 0;
    int goodRows = 0;
    bool ended = false;
    bool tooTall = false;
};

// Where decoded rows go (true for black), as they come; none while the codings are only being tried.
using RowSink = std::function<void(const std::vector<bool>&)>;

// One run: any number of long codes, then the code of 0 to 63 that ends it; -1 when no code matches.
int ReadRun(BitStream& bits, const CodeTable& table)
{
    int total = 0;
    for (;;) {
        int value = 0;
        int run = -1;
        for (int length = 1; length <= kLongestCode && run < 0; ++length) {
            if (bits.atEnd())
                return -1;
            value = value << 1 | bits.bit();
            run = table.run(length, value);
        }
        if (run < 0)
            return -1;
        total += run;
        if (run < 64)
            return total;
        if (total > kFaxWidth)
            return -1;
    }
}

// Fills the row from its runs; false when the row is damaged (no code, or runs past the edge).
bool ReadRow(BitStream& bits, std::vector<bool>& row)
{
    int x = 0;
    bool black = false;
    while (x < kFaxWidth) {
        if (bits.atEndOfLine())
            return x > 0; // a short row: the rest stays white
        int run = ReadRun(bits, black ? BlackTable() : WhiteTable());
        if (run < 0 || x + run > kFaxWidth)
            return false;
        std::fill(row.begin() + x, row.begin() + x + run, black);
        x += run;
        black = !black;
    }
    return true;
}

// The codes of two-dimensional rows: where the next change of colour lies against the row above.
enum class Mode { Pass, Horizontal, Vertical, Invalid };

struct ModeCode {
    Mode mode;
    int offset = 0; // for vertical modes, from the change above
};

ModeCode ReadMode(BitStream& bits)
{
    if (bits.bit())
        return {Mode::Vertical, 0}; // 1
    if (bits.bit())
        return {Mode::Vertical, bits.bit() ? 1 : -1}; // 011, 010
    if (bits.bit())
        return {Mode::Horizontal}; // 001
    if (bits.bit())
        return {Mode::Pass}; // 0001
    if (bits.bit())
        return {Mode::Vertical, bits.bit() ? 2 : -2}; // 000011, 000010
    if (bits.bit())
        return {Mode::Vertical, bits.bit() ? 3 : -3}; // 0000011, 0000010
    return {Mode::Invalid}; // the uncompressed extension, or an end of line inside the row
}

// The first change of colour in row after position `after` to the given colour (changes to any colour
// when colour is empty); the row's width when there is none. The row starts after an imaginary white.
int NextChange(const std::vector<bool>& row, int after, std::optional<bool> colour)
{
    for (int x = std::max(after + 1, 0); x < kFaxWidth; ++x) {
        bool before = x > 0 && row[std::size_t(x - 1)];
        if (row[std::size_t(x)] != before && (!colour || row[std::size_t(x)] == *colour))
            return x;
    }
    return kFaxWidth;
}

// Fills the row from its changes against the row above; false when the row is damaged.
bool ReadTwoDimensionalRow(BitStream& bits, const std::vector<bool>& above, std::vector<bool>& row)
{
    int a0 = -1; // the last change coded, before the row's start at first
    bool black = false;
    auto paint = [&row](int from, int to, bool colour) {
        std::fill(row.begin() + from, row.begin() + to, colour);
    };
    while (a0 < kFaxWidth) {
        if (bits.atEndOfLine())
            return false;
        int start = std::max(a0, 0);
        int b1 = NextChange(above, a0, !black);
        ModeCode code = ReadMode(bits);
        switch (code.mode) {
        case Mode::Pass: {
            int b2 = NextChange(above, b1, std::nullopt);
            paint(start, b2, black);
            a0 = b2;
            break;
        }
        case Mode::Horizontal: {
            int first = ReadRun(bits, black ? BlackTable() : WhiteTable());
            int second = ReadRun(bits, black ? WhiteTable() : BlackTable());
            if (first < 0 || second < 0 || start + first + second > kFaxWidth)
                return false;
            paint(start, start + first, black);
            paint(start + first, start + first + second, !black);
            a0 = start + first + second;
            break;
        }
        case Mode::Vertical: {
            int a1 = b1 + code.offset;
            if (a1 < start || a1 > kFaxWidth)
                return false;
            paint(start, a1, black);
            a0 = a1;
            black = !black;
            break;
        }
        case Mode::Invalid: return false;
        }
    }
    return true;
}

Page Decode(const PictureSource& source, bool lowBitFirst, bool twoDimensional, const RowSink& sink)
{
    Page page;
    BitStream bits(source, lowBitFirst);
    bool afterEndOfLine = bits.atEndOfLine();
    if (afterEndOfLine && !bits.skipEndOfLine())
        return page;
    std::vector<bool> above(std::size_t(kFaxWidth), false);
    std::vector<bool> row(std::size_t(kFaxWidth), false);
    while (!bits.atEnd()) {
        // Only a row after an end of line carries the bit that says its coding; the first row of a page
        // is always coded on its own.
        bool onItsOwn = true;
        if (twoDimensional && afterEndOfLine)
            onItsOwn = bits.bit();
        if (bits.atEndOfLine()) {
            // Two end-of-line codes with no row between them: the start of the end-of-page mark.
            page.ended = true;
            break;
        }
        if (std::size_t(page.rows) >= kMaxRows) {
            page.tooTall = true; // refused only if this bit order proves the right one
            break;
        }
        ++page.rows;
        std::fill(row.begin(), row.end(), false);
        // A row is whole when its codes fill it and the next end of line follows right after them.
        bool whole = onItsOwn ? ReadRow(bits, row) : ReadTwoDimensionalRow(bits, above, row);
        if (sink)
            sink(row);
        if (whole && bits.atEndOfLine())
            ++page.goodRows;
        else if (page.goodRows == 0 && page.rows > 8)
            break; // nothing decodes: the wrong bit order or coding, or not a fax
        std::swap(above, row);
        afterEndOfLine = bits.skipEndOfLine();
        if (!afterEndOfLine)
            break;
    }
    return page;
}

// The codings are tried without keeping their rows; the page is decoded again in the one that wins, into
// the held size.
QImage ReadRawFax(const PictureInput& input)
{
    // The wrong bit order or coding decodes garbage that now and then ends on a row's boundary; the right
    // one decodes nearly every row.
    Page page;
    bool bestLowBitFirst = false, bestTwoDimensional = false;
    auto score = [](const Page& p) { return 2 * std::int64_t(p.goodRows) - std::int64_t(p.rows); };
    for (bool twoDimensional : {false, true}) {
        for (bool lowBitFirst : {false, true}) {
            Page candidate = Decode(input.source, lowBitFirst, twoDimensional, nullptr);
            if (candidate.goodRows > 0 && (page.goodRows == 0 || score(candidate) > score(page))) {
                page = candidate;
                bestLowBitFirst = lowBitFirst;
                bestTwoDimensional = twoDimensional;
            }
        }
    }
    // A page of noise decodes a stray row now and then; a fax decodes nearly all of them.
    if (page.goodRows == 0 || page.goodRows * 2 < page.rows)
        Fail("not a Group 3 fax");
    if (page.tooTall)
        Fail("the picture is too large (more than " + std::to_string(kMaxRows) + " fax rows)");
    if (!page.ended)
        Fail("truncated fax page (no end-of-page mark)");
    PictureRows rows(kFaxWidth, page.rows, HeldFor(input, kFaxWidth, page.rows), RowAlpha::None);
    return rows.ReadWhole([&](PictureRows& r) {
        Decode(input.source, bestLowBitFirst, bestTwoDimensional, [&r](const std::vector<bool>& row) {
            if (r.done())
                return;
            if (r.keepsNextRow()) {
                QRgb* line = r.nextRow();
                for (int x = 0; x < kFaxWidth; ++x)
                    line[x] = row[std::size_t(x)] ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            }
            r.rowDone();
        });
        if (!r.done())
            Fail("the fax page decoded differently the second time");
    });
}

} // namespace

QImage ReadFax(const PictureInput& input)
{
    const QByteArray head = input.source.head(4);
    if (head.startsWith("II*") || head.startsWith(QByteArray("MM\0*", 4)))
        return ReadTiff(input);
    return ReadRawFax(input);
}

} // namespace pictures
