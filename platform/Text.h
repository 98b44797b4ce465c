#pragma once

#include "common/IntToDecimal.h"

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

// A number as IntToDecimal writes it, for a caption or a box.
inline QString DecimalCaption(int32_t value)
{
    return FromAnsi(DecimalText(value));
}

// Texts break their lines with CR LF; a multi-line text box would count the CR
// as a line break of its own.
inline QString MemoText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

inline QString MemoText(const char* text)
{
    return MemoText(FromAnsi(text));
}

} // namespace platform
