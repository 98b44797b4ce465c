#pragma once

#include <string>
#include <string_view>

// The catalogue's texts are Windows-1252 bytes; files meant for other
// programs hold UTF-8.

// The UTF-8 form of Windows-1252 bytes. The five bytes the code page leaves
// unassigned stand for the Latin-1 code points of the same value.
std::string Utf8FromWindows1252(std::string_view bytes);

// The Windows-1252 code of a character, or -1 when the code page has none.
int Windows1252Byte(char32_t character);

// Decodes the UTF-8 character at text[at], moving at past it; a byte that
// starts no well-formed character gives U+FFFD and moves one byte.
char32_t NextUtf8Character(std::string_view text, std::size_t& at);
