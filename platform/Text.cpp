#include "platform/Text.h"

#include "common/Cp1252.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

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
        out[i] = QChar(Cp1252Char(byte));
    }
    return text;
}

char Encode(QChar c)
{
    return Cp1252Byte(c.unicode());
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
