#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The texts of the catalogue are Windows-1252 bytes. The five bytes the code
// page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for their
// Latin-1 code points, as the original desktop's conversion has them.

// The character of a byte.
char16_t Cp1252Char(unsigned char byte);
// The byte of a character; '?' for one the code page lacks.
char Cp1252Byte(char32_t c);
// The byte of a character, or -1 for one the code page lacks.
int Cp1252Code(char32_t c);

// Whole texts, for files kept in UTF-8. UTF-8 in must be well-formed.
std::string Cp1252ToUtf8(std::string_view bytes);
std::string Utf8ToCp1252(std::string_view utf8);
// Decodes the UTF-8 character at text[at], moving at past it; a byte that
// starts no well-formed character gives U+FFFD and moves one byte.
char32_t NextUtf8Character(std::string_view text, std::size_t& at);
