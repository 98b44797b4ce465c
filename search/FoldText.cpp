#include "search/FoldText.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Sixteen bytes at a time with SSE2 where the compiler offers it, as the
// names block of the Find window is scanned.
#if defined(__SSE2__) && !defined(KESTRANE_PORTABLE_SCAN)
#define KESTRANE_FOLD_SSE2 1
#include <emmintrin.h>
#else
#define KESTRANE_FOLD_SSE2 0
#endif

namespace foldtext {

namespace {

constexpr std::array<unsigned char, 256> MakeFoldTable()
{
    std::array<unsigned char, 256> table{};
    for (std::size_t b = 0; b < 256; ++b)
        table[b] = static_cast<unsigned char>(b);
    for (unsigned char b = 'A'; b <= 'Z'; ++b)
        table[b] = static_cast<unsigned char>(b - 'A' + 'a');
    // Each run of Windows-1252 letters below folds to the one plain letter.
    const auto runTo = [&table](unsigned first, unsigned last, char plain) {
        for (unsigned b = first; b <= last; ++b)
            table[b] = static_cast<unsigned char>(plain);
    };
    runTo(0x8A, 0x8A, 's'); // Š
    runTo(0x9A, 0x9A, 's'); // š
    runTo(0x8E, 0x8E, 'z'); // Ž
    runTo(0x9E, 0x9E, 'z'); // ž
    runTo(0x9F, 0x9F, 'y'); // Ÿ
    runTo(0xC0, 0xC5, 'a'); // À Á Â Ã Ä Å
    runTo(0xC7, 0xC7, 'c'); // Ç
    runTo(0xC8, 0xCB, 'e'); // È É Ê Ë
    runTo(0xCC, 0xCF, 'i'); // Ì Í Î Ï
    runTo(0xD1, 0xD1, 'n'); // Ñ
    runTo(0xD2, 0xD6, 'o'); // Ò Ó Ô Õ Ö
    runTo(0xD8, 0xD8, 'o'); // Ø
    runTo(0xD9, 0xDC, 'u'); // Ù Ú Û Ü
    runTo(0xDD, 0xDD, 'y'); // Ý
    runTo(0xE0, 0xE5, 'a'); // à á â ã ä å
    runTo(0xE7, 0xE7, 'c'); // ç
    runTo(0xE8, 0xEB, 'e'); // è é ê ë
    runTo(0xEC, 0xEF, 'i'); // ì í î ï
    runTo(0xF1, 0xF1, 'n'); // ñ
    runTo(0xF2, 0xF6, 'o'); // ò ó ô õ ö
    runTo(0xF8, 0xF8, 'o'); // ø
    runTo(0xF9, 0xFC, 'u'); // ù ú û ü
    runTo(0xFD, 0xFD, 'y'); // ý
    runTo(0xFF, 0xFF, 'y'); // ÿ
    runTo(0xA0, 0xA0, ' '); // no-break space
    // Letters without a plain letter: the lower-case form.
    table[0x8C] = 0x9C; // Œ œ
    table[0xC6] = 0xE6; // Æ æ
    table[0xD0] = 0xF0; // Ð ð
    table[0xDE] = 0xFE; // Þ þ
    return table;
}

constexpr std::array<bool, 256> MakeWordTable()
{
    std::array<bool, 256> table{};
    for (unsigned b = '0'; b <= '9'; ++b)
        table[b] = true;
    for (unsigned b = 'a'; b <= 'z'; ++b)
        table[b] = true;
    // The folded letters that stay above 127: ƒ œ ª µ º ß æ ð þ, and the
    // superscript digits.
    for (unsigned b : {0x83u, 0x9Cu, 0xAAu, 0xB2u, 0xB3u, 0xB5u, 0xB9u, 0xBAu, 0xDFu, 0xE6u, 0xF0u, 0xFEu})
        table[b] = true;
    return table;
}

bool IsBlank(char folded)
{
    return folded == ' ' || folded == '\t' || folded == '\r' || folded == '\n';
}

} // namespace

const std::array<unsigned char, 256> kFolded = MakeFoldTable();

const std::array<bool, 256> kWordByte = MakeWordTable();

std::string FoldedNeedle(std::string_view text)
{
    std::string folded(text.size(), '\0');
    for (std::size_t k = 0; k < text.size(); ++k)
        folded[k] = Fold(text[k]);
    std::size_t first = 0;
    while (first < folded.size() && IsBlank(folded[first]))
        ++first;
    std::size_t last = folded.size();
    while (last > first && IsBlank(folded[last - 1]))
        --last;
    return folded.substr(first, last - first);
}

bool Contains(std::string_view text, std::string_view needle)
{
    const std::size_t m = needle.size();
    if (m == 0)
        return true;
    if (text.size() < m)
        return false;
    const char* const data = text.data();
    // The last place the needle can start.
    const std::size_t last = text.size() - m;
    const char firstByte = needle.front();
    const char lastByte = needle.back();
    const auto holdsAt = [&](std::size_t at) {
        return m <= 2 || std::memcmp(data + at + 1, needle.data() + 1, m - 2) == 0;
    };
    std::size_t base = 0;
#if KESTRANE_FOLD_SSE2
    const __m128i first = _mm_set1_epi8(firstByte);
    const __m128i end = _mm_set1_epi8(lastByte);
    // Both loads stay inside the text: base + 15 <= last.
    for (; base + 16 <= last + 1; base += 16) {
        const __m128i atFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + base));
        const __m128i atLast = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + base + m - 1));
        auto mask = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(atFirst, first), _mm_cmpeq_epi8(atLast, end))));
        while (mask != 0) {
            if (holdsAt(base + static_cast<std::size_t>(std::countr_zero(mask))))
                return true;
            mask &= mask - 1;
        }
    }
#endif
    for (; base <= last; ++base)
        if (data[base] == firstByte && data[base + m - 1] == lastByte && holdsAt(base))
            return true;
    return false;
}

} // namespace foldtext
