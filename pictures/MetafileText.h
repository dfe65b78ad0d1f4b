#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include <QString>

// The characters of metafile text. Old metafiles and the 8-bit records of enhanced ones keep text in the
// code page of the font's character set; the Symbol font keeps its own code points, which programs also
// store as U+F020..U+F0FF in 16-bit text.
namespace pictures::metafile {

constexpr int kSymbolCharset = 2;

// 8-bit text as the font's character set reads it. The spacing, when given, has an entry a byte and
// comes back with an entry a character (the bytes of one character add up).
QString DecodeText(const std::uint8_t* bytes, std::size_t count, int charset, const QString& face,
                   std::vector<double>* spacing);

// 16-bit text in the given face: in the Symbol font, its code points become the characters they show.
QString ShowSymbols(QString text, const QString& face);

// The face text in the given face is drawn in. The Symbol font's characters have been read into the ones
// they show, so they are drawn in a face that has those, whatever a face of that name is on this machine.
QString DrawingFace(const QString& face);

} // namespace pictures::metafile
