#pragma once

#include "catalogue/TextStore.h"
#include "common/UnescapeNewlines.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

// The catalogue file syntax shared by systems.dat and planets.dat: every field
// preceded by "|", numbers in signed decimal, texts up to the next "|", one
// more "|" after the last record, and text-mode line ends (CR LF on disk, LF
// in memory). Each list describes its record layout as a table of field kinds
// and hands the values to and from one reading and one writing loop.

// A zero-terminated copy of text in an allocation of exactly its length plus
// one; null stays null.
std::unique_ptr<char[]> CopyText(const char* text);

inline std::size_t TextLength(const char* text)
{
    return text == nullptr ? 0 : std::strlen(text);
}

// A list's item array has room for blockCount blocks of 128 entries and grows
// by one block whenever count reaches blockCount * 128 - 1, before a record is
// stored. Returns the block count that holds one more record.
inline int32_t GrownBlockCount(int32_t count, int32_t blockCount)
{
    return int64_t{count} >= int64_t{blockCount} * 128 - 1 ? blockCount + 1 : blockCount;
}

enum class FieldKind : uint8_t
{
    Number32,    // signed 32-bit
    Number16,    // read as 32-bit, accepted in -32768..65535, taken modulo 65536
    Name,        // text of at most 49 characters, taken as read
    Description, // text of at most 4095 characters, backslash-n turned into CR LF
};

// One field's value. A text points into the reader's buffer (valid until the
// reader is gone) or at the record's own text when writing; length is the
// length of the zero-terminated text, which a zero byte in the field cuts short.
struct FieldValue
{
    int32_t number = 0;
    const char* text = nullptr;
    std::size_t length = 0;
};

// The syntax's marks and limits.
inline constexpr char kSeparator = '|';
// The reader's buffers hold 50 and 4096 bytes including the terminating zero.
inline constexpr std::size_t kMaxNameLength = 49;
inline constexpr std::size_t kMaxDescriptionLength = 4095;
// Bytes after the end of a file's buffer: the sentinel "|" and room for the
// text scan to read a whole word from any position up to it.
inline constexpr std::size_t kReadPadding = 16;

// The fields of a file as a text-mode read sees them: the whole file in
// memory, each CR LF taken as LF, nothing from the first byte 26 on. The hot
// paths are here so that the reading loop, instantiated for each layout,
// inlines them.
class FieldReader final
{
public:
    // Reads the whole file; false when it cannot be opened or read.
    bool Open(const char* fileName);

    // True once a read or a skip has tried to take a character past the last.
    bool AtEnd() const { return endMet; }

    void SkipChar()
    {
        if (pos < end)
            ++pos;
        else
            endMet = true;
    }

    // Reads one field and skips what closes it. False when the record cannot
    // be completed: the end met before its description, or a field that holds
    // no acceptable value.
    template <FieldKind Kind> bool Read(FieldValue& value)
    {
        if constexpr (Kind == FieldKind::Number32 || Kind == FieldKind::Number16) {
            int32_t number = 0;
            if (!ReadNumber(number))
                return false;
            if constexpr (Kind == FieldKind::Number16) {
                if (number < -32768 || number > 65535)
                    return false;
                if (number > 32767)
                    number -= 65536;
            }
            value.number = number;
            // The character after a number is skipped unread; in a saved
            // file it is the "|" before the next field.
            SkipChar();
            return !endMet;
        } else if constexpr (Kind == FieldKind::Name) {
            return ReadText(kMaxNameLength, false, value) && !endMet;
        } else {
            // A description that runs to the end of the file still completes
            // its record; the loop ends after it.
            return ReadText(kMaxDescriptionLength, true, value);
        }
    }

    // Hands over the buffer that the texts read so far point into.
    std::unique_ptr<char[]> Release() { return std::move(data); }

private:
    bool ReadNumber(int32_t& value)
    {
        // Most numbers are a few digits right after the "|"; nine digits
        // cannot leave the 32-bit range. Everything else takes the long way.
        const bool negative = *pos == '-';
        char* p = pos + (negative ? 1 : 0);
        char* const digits = p;
        auto digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
        uint32_t magnitude = 0;
        while (digit <= 9 && p - digits < 9) {
            magnitude = magnitude * 10 + digit;
            ++p;
            digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
        }
        if (p == digits || digit <= 9)
            return ReadNumberSlowly(value);
        pos = p;
        // Reading digits looks at the character after them, so digits that
        // run to the last byte meet the end (the sentinel there is no digit).
        if (p == end)
            endMet = true;
        value = negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
        return true;
    }

    bool ReadNumberSlowly(int32_t& value);

    // Marks the bytes of word that are zero with their high bit. Only the
    // lowest mark is sure to be right (a borrow can mark a byte above a zero
    // one), which is all that finding the first one needs.
    static constexpr uint64_t ZeroBytes(uint64_t word)
    {
        constexpr uint64_t kOnes = 0x0101010101010101;
        constexpr uint64_t kHighs = 0x8080808080808080;
        return (word - kOnes) & ~word & kHighs;
    }

    // The bytes among the eight at p that stop the scan of a text: its
    // closing "|", and the zero byte and backslash it must take note of. The
    // first of them is the lowest mark.
    static uint64_t TextStops(const char* p)
    {
        static_assert(std::endian::native == std::endian::little, "the text scan reads words low byte first");
        constexpr uint64_t kOnes = 0x0101010101010101;
        uint64_t word = 0;
        std::memcpy(&word, p, sizeof word);
        return ZeroBytes(word) | ZeroBytes(word ^ (kOnes * static_cast<unsigned char>(kSeparator))) |
               ZeroBytes(word ^ (kOnes * static_cast<unsigned char>('\\')));
    }

    bool ReadText(std::size_t maxLength, bool unescape, FieldValue& value)
    {
        if (pos == end) {
            // An empty text that meets the end; the sentinel may be gone.
            endMet = true;
            value.text = end;
            value.length = 0;
            *end = '\0';
            return true;
        }
        // One pass finds the closing "|" and notes the first zero byte and
        // the first backslash; the sentinel at the end stops it.
        char* p = pos;
        char* zero = nullptr;
        char* backslash = nullptr;
        for (;;) {
            const uint64_t stops = TextStops(p);
            if (stops == 0) {
                p += 8;
                continue;
            }
            p += std::countr_zero(stops) / 8;
            if (*p == kSeparator || p == end)
                break;
            if (*p == '\\') {
                if (backslash == nullptr)
                    backslash = p;
            } else if (zero == nullptr) {
                zero = p;
            }
            ++p;
        }
        char* const text = pos;
        const auto fieldLength = static_cast<std::size_t>(p - text);
        if (p == end) {
            pos = end;
            endMet = true;
        } else {
            pos = p + 1;
        }
        if (fieldLength > maxLength)
            return false;
        // The text is a C string: a zero byte in the field ends it. It stays
        // in the buffer, ended in place of its closing "|" (or the sentinel).
        char* const textEnd = zero != nullptr ? zero : p;
        *textEnd = '\0';
        value.text = text;
        value.length = static_cast<std::size_t>(textEnd - text);
        // Bytes before the first backslash hold no pair to replace, and the
        // buffer past the zero byte cannot change the text.
        if (unescape && backslash != nullptr && backslash < textEnd)
            UnescapeNewlines(backslash, static_cast<int32_t>(textEnd - backslash));
        return true;
    }

    std::unique_ptr<char[]> data;
    char* pos = nullptr;
    // One past the last byte; the byte there is a "|" that stops every scan.
    char* end = nullptr;
    bool endMet = false;
};

// Writes a file's fields to a temporary file beside it, then puts that file
// in place of the old one in one step. On any failure the old file is left
// as it was and the temporary file is removed.
class FieldWriter final
{
public:
    explicit FieldWriter(const char* fileName);
    FieldWriter(const FieldWriter&) = delete;
    FieldWriter& operator=(const FieldWriter&) = delete;
    ~FieldWriter();

    // False when the temporary file could not be made; nothing is written then.
    bool IsOpen() const { return fd >= 0; }
    void Write(FieldKind kind, const FieldValue& value);
    // The "|" that closes the last record of a non-empty file.
    void Finish();
    // True when every byte reached the disk and the file took the old one's place.
    bool Commit();

private:
    void Put(const char* bytes, std::size_t length);
    void Flush();

    std::string target;
    std::string temporary;
    int fd = -1;
    bool failed = false;
    bool keepMode = false;
    unsigned mode = 0;
    std::unique_ptr<char[]> buffer;
    std::size_t used = 0;
};

// A record layout: the kinds of its fields in file order.
template <FieldKind... Kinds> struct FieldLayout
{
    static constexpr std::size_t kSize = sizeof...(Kinds);
    static constexpr std::array<FieldKind, kSize> kKinds{Kinds...};
};

// The reading loop: hands the values of every complete record of the file to
// add, in file order. The texts are zero-terminated in the file's buffer,
// which texts takes over with the first record.
template <FieldKind... Kinds, typename AddRecord>
void ReadCatalogue(FieldLayout<Kinds...>, const char* fileName, TextStore& texts, AddRecord add)
{
    FieldReader reader;
    if (!reader.Open(fileName))
        return;
    // The first character is the "|" before the first field.
    reader.SkipChar();
    std::array<FieldValue, sizeof...(Kinds)> values{};
    bool adopted = false;
    while (!reader.AtEnd()) {
        std::size_t field = 0;
        // Left to right, stopping at the first field that fails.
        if (!(reader.template Read<Kinds>(values[field++]) && ...))
            return;
        if (!adopted) {
            texts.Adopt(reader.Release());
            adopted = true;
        }
        add(values.data());
    }
}

// Fills the values of the record at an index.
using RecordSource = void (*)(void* context, int32_t index, FieldValue* values);

// The writing loop: count records, then the closing "|" when there is one.
bool WriteCatalogueFile(const char* fileName, const FieldKind* layout, std::size_t fieldCount, int32_t count,
                        RecordSource source, void* context);

template <FieldKind... Kinds, typename FillRecord>
bool WriteCatalogue(FieldLayout<Kinds...> layout, const char* fileName, int32_t count, FillRecord fill)
{
    return WriteCatalogueFile(
        fileName, layout.kKinds.data(), layout.kSize, count,
        [](void* context, int32_t index, FieldValue* values) {
            (*static_cast<FillRecord*>(context))(index, values);
        },
        &fill);
}
