#pragma once

#include "common/IntToDecimal.h"

#include <QString>

#include <string>

namespace platform {

// Texts are 8-bit strings in the Windows-1252 code page. They keep their
// bytes in memory and in files; only what the windows show is decoded, here
// and nowhere else.
QString FromAnsi(const char* text);
QString FromAnsi(const std::string& text);
// The bytes of a text typed or shown in a window; a character the code page
// lacks becomes '?'.
std::string ToAnsi(const QString& text);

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
