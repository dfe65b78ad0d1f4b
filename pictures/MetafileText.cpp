#include "pictures/MetafileText.h"

#include <optional>
#include <string_view>

#include <QStringDecoder>

#include "platform/CodePage.h"

namespace pictures::metafile {
namespace {

// The Symbol font's code points 0x20..0xFF and the characters they show; 0 where the font has none. The
// pieces of tall brackets take the characters Unicode has for them since, and the arrow extenders the box
// drawing lines, which run from edge to edge of the cell as they do and are in the face text is drawn in.
constexpr char16_t kSymbolCharacters[224] = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0,
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x2502, 0x2500, 0x21B5,
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,
    0x25CA, 0x27E8, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,
    0,      0x27E9, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0,
};

bool IsSymbolFace(const QString& face) { return face.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0; }

// A symbol font's own code point: through Symbol's table for that font, else where such fonts keep their
// characters (U+F020..U+F0FF), which a font of that name on this machine may show.
char16_t SymbolCharacter(std::uint8_t code, bool symbolFace)
{
    if (code < 0x20)
        return code;
    char16_t shown = symbolFace ? kSymbolCharacters[code - 0x20] : 0;
    return shown ? shown : char16_t(0xF000 + code);
}

// The Windows code page of a font's character set; 0 for the ANSI code page.
const char* CodePageOf(int charset)
{
    switch (charset) {
    case 77: return "macintosh";
    case 128: return "windows-31j";
    case 129: return "windows-949";
    case 134: return "windows-936";
    case 136: return "windows-950";
    case 161: return "windows-1253";
    case 162: return "windows-1254";
    case 163: return "windows-1258";
    case 177: return "windows-1255";
    case 178: return "windows-1256";
    case 186: return "windows-1257";
    case 204: return "windows-1251";
    case 222: return "windows-874";
    case 238: return "windows-1250";
    case 255: return "IBM437";
    default: return nullptr;
    }
}

} // namespace

QString DecodeText(const std::uint8_t* bytes, std::size_t count, int charset, const QString& face,
                   std::vector<double>* spacing)
{
    bool symbolFace = IsSymbolFace(face);
    // The Symbol font is its own character set whatever the record says, unless it names another script.
    if (charset == kSymbolCharset || (symbolFace && (charset == 0 || charset == 1))) {
        QString text(qsizetype(count), QChar(u' '));
        for (std::size_t i = 0; i < count; ++i)
            text[qsizetype(i)] = QChar(SymbolCharacter(bytes[i], symbolFace));
        return text;
    }
    const char* codePage = CodePageOf(charset);
    std::optional<QStringDecoder> decoder;
    if (codePage)
        decoder.emplace(codePage);
    if (!decoder || !decoder->isValid()) {
        std::string_view ansi(reinterpret_cast<const char*>(bytes), count);
        return QString::fromStdString(platform::Windows1252ToUtf8(ansi));
    }
    // Byte by byte, so that the bytes of one character give it their spacing together.
    if (spacing && spacing->size() < count) {
        spacing->clear();
        spacing = nullptr;
    }
    QString text;
    std::vector<double> merged;
    double pending = 0;
    for (std::size_t i = 0; i < count; ++i) {
        QString part = (*decoder)(QByteArrayView(reinterpret_cast<const char*>(bytes) + i, 1));
        if (spacing)
            pending += (*spacing)[i];
        if (part.isEmpty())
            continue;
        text += part;
        merged.push_back(pending);
        merged.resize(merged.size() + std::size_t(part.size()) - 1, 0.0);
        pending = 0;
    }
    if (spacing)
        *spacing = std::move(merged);
    return text;
}

QString ShowSymbols(QString text, const QString& face)
{
    if (!IsSymbolFace(face))
        return text;
    for (QChar& c : text) {
        char16_t code = c.unicode();
        if (code >= 0xF020 && code <= 0xF0FF)
            c = QChar(SymbolCharacter(std::uint8_t(code & 0xFF), true));
        else if (code >= 0x20 && code <= 0xFF)
            c = QChar(SymbolCharacter(std::uint8_t(code), true));
    }
    return text;
}

QString DrawingFace(const QString& face)
{
    return face.isEmpty() || IsSymbolFace(face) ? QStringLiteral("DejaVu Sans") : face;
}

} // namespace pictures::metafile
