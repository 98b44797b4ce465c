#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform {

namespace {

// Characters of bytes 0x80 to 0x9F. The five bytes the code page leaves
// unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) show as their Latin-1 code points,
// as the original desktop's conversion shows them; every other byte is its
// Latin-1 character.
constexpr std::array<char16_t, 32> kHighControls = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178'};

QString Decode(const char* bytes, size_t length)
{
    // Most texts have none of these bytes: Latin-1's fast conversion is then
    // the same decoding (the list of a large catalogue decodes every name).
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes);
    const bool plainLatin1 =
        std::none_of(begin, begin + length, [](unsigned char byte) { return byte >= 0x80 && byte < 0xA0; });
    if (plainLatin1)
        return QString::fromLatin1(bytes, static_cast<qsizetype>(length));
    QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
    QChar* out = text.data();
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out[i] = byte >= 0x80 && byte < 0xA0 ? QChar(kHighControls[byte - 0x80]) : QChar(byte);
    }
    return text;
}

char Encode(QChar c)
{
    const char16_t unicode = c.unicode();
    if (unicode < 0x80 || (unicode >= 0xA0 && unicode <= 0xFF))
        return static_cast<char>(unicode);
    for (size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == unicode)
            return static_cast<char>(0x80 + i);
    return '?';
}

} // namespace

QString FromAnsi(const char* text)
{
    return text == nullptr ? QString() : Decode(text, std::strlen(text));
}

QString FromAnsi(const std::string& text)
{
    return Decode(text.data(), text.size());
}

std::string ToAnsi(const QString& text)
{
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    for (const QChar c : text)
        bytes.push_back(Encode(c));
    return bytes;
}

} // namespace platform
