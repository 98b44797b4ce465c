#pragma once

#include <array>
#include <string>
#include <string_view>

// Names compare as a player reads them: the Windows-1252 bytes folded one to
// one, upper case to lower case and accented letters to their plain letter
// ("É" and "é" to "e", "Ñ" to "n", "Ø" to "o"), the no-break space to a
// space. Letters with no plain counterpart keep their own lower-case form
// ("Æ" to "æ", "Œ" to "œ", "Ð" to "ð", "Þ" to "þ"), and "ß" stays "ß": typing
// "ss" does not find it, typing "ß" does. One byte for one byte keeps every
// match at the same place in the folded and the displayed text.
namespace foldtext {

extern const std::array<unsigned char, 256> kFolded;
extern const std::array<bool, 256> kWordByte;

inline char Fold(char c)
{
    return static_cast<char>(kFolded[static_cast<unsigned char>(c)]);
}

// A folded byte that belongs to a word: digits and letters. A word starts
// where such a byte follows any other (a blank, a hyphen, an apostrophe).
inline bool IsWordByte(char folded)
{
    return kWordByte[static_cast<unsigned char>(folded)];
}

// The folded text with its leading and trailing blanks (spaces, tabs, line
// breaks, no-break spaces) removed.
std::string FoldedNeedle(std::string_view text);

// Whether a folded text holds a folded needle: the places where the needle's
// first and last bytes both are, sixteen places at a time where the processor
// allows, and only there the bytes between. An empty needle is everywhere.
bool Contains(std::string_view text, std::string_view needle);

} // namespace foldtext
