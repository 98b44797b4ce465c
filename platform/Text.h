#pragma once

#include <QString>

#include <string>

namespace platform {

// Texts are 8-bit strings in the ANSI code page and pass through unconverted;
// on screen each byte is its Latin-1 character.
inline QString FromAnsi(const char* text)
{
    return text == nullptr ? QString() : QString::fromLatin1(text);
}

inline QString FromAnsi(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToAnsi(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace platform
