#pragma once

// The hot paths of the catalogue file syntax: the word-wide number reading,
// the sixteen-byte text scans and the buffered writer, kept inline so that the
// reading and writing loops, instantiated for each record layout, compile
// them into one loop per layout. Only CatalogueFile.h includes this.

#include "catalogue/CatalogueFile.h"
#include "catalogue/TextStore.h"
#include "common/DurableFile.h"
#include "common/IntToDecimal.h"
#include "common/UnescapeNewlines.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

// The sixteen-byte scans use SSE2 where the compiler offers it, unless the
// build asks for the portable byte loops (which it then compiles and tests).
#if defined(__SSE2__) && !defined(KESTRANE_PORTABLE_SCAN)
#define KESTRANE_SCAN_SSE2 1
#include <emmintrin.h>
#else
#define KESTRANE_SCAN_SSE2 0
#endif

namespace detail {

// The fields of a file as a text-mode read sees them: each CR LF taken as LF,
// nothing from the first byte 26 on. The file is read a window at a time, so
// that loading a big catalogue never holds all of it: the reader only looks
// at the window (texts are copied out of it), and a record that runs past the
// window's end is read again once the window holds more.
class FieldReader final
{
public:
    FieldReader() = default;
    FieldReader(const FieldReader&) = delete;
    FieldReader& operator=(const FieldReader&) = delete;
    ~FieldReader();

    // Opens the file and reads its first window; false when it cannot be
    // opened or read.
    bool Open(const char* fileName);
    // Reads part of a file opened by the caller, as if it were the whole
    // file; false when it cannot be read.
    bool OpenPart(const FilePart& part);
    // True once a byte 26 ended what was read.
    bool MetEndOfFileMark() const { return markMet; }
    // The file's size as the system reports it (0 when unknown), an upper
    // bound of the texts it holds unless it grows while being read.
    std::size_t SizeHint() const { return sizeHint; }

    // True once a read or a skip has tried to take a character past the last.
    bool AtEnd() const { return endMet; }

    void SkipChar()
    {
        if (pos < end)
            ++pos;
        else
            endMet = true;
    }

    // Marks where a record starts, after making sure the window holds a
    // good stretch of the file beyond it when there is one. False when the
    // file could not be read.
    bool BeginRecord()
    {
        recordStart = pos;
        return complete || static_cast<std::size_t>(end - pos) >= kLookahead || Refill();
    }

    // Whether what the record read so far can be told from the window alone:
    // a record that met the window's end, or failed, might read differently
    // with the file's next bytes in view.
    bool RecordNeedsMore(bool succeeded) const { return !complete && (!succeeded || endMet || pos >= end); }

    // Reads more of the file (at least as much again as the window holds from
    // the record's start) and goes back to the record's start. False when the
    // file could not be read.
    bool ReadRecordAgain()
    {
        pos = recordStart;
        endMet = false;
        return Refill();
    }

    // Reads one field and skips what closes it. False when the record cannot
    // be completed: the end met before its description, or a field that holds
    // no acceptable value. A text is left in the window, not terminated.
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

private:
    // A record is begun with at least this much of the file in the window
    // (when the file has it): far more than any record that can be read.
    static constexpr std::size_t kLookahead = 64 * 1024;

    // Moves the bytes from the record's start to the window's beginning and
    // reads more after them, growing the window when they fill half of it.
    bool Refill();

    bool ReadNumber(int32_t& value)
    {
        // Most numbers are one to seven digits right after the "|", maybe
        // after a minus sign: those are read from one word without a branch
        // per digit (seven digits cannot leave the 32-bit range). Everything
        // else takes the long way.
        if constexpr (std::endian::native != std::endian::little)
            return ReadNumberSlowly(value);
        const bool negative = *pos == '-';
        char* const digits = pos + (negative ? 1 : 0);
        constexpr uint64_t kZeros = 0x3030303030303030; // eight '0' characters
        uint64_t word = 0;
        std::memcpy(&word, digits, sizeof word);
        // A byte below '0' borrows its high bit into place, one above '9'
        // carries it; only the first mark matters, and digits below it
        // neither borrow nor carry.
        const uint64_t others = ((word + 0x4646464646464646) | (word - kZeros)) & 0x8080808080808080;
        const auto length = others != 0 ? static_cast<unsigned>(std::countr_zero(others)) / 8 : 8u;
        if (length == 0 || length == 8)
            return ReadNumberSlowly(value);
        // Shift the digits to the top of the word behind leading '0's, then
        // combine them pairwise into the value.
        const unsigned shift = 8 * (8 - length);
        uint64_t number = ((word << shift) | (kZeros >> (64 - shift))) - kZeros;
        number = number * 10 + (number >> 8);
        number = (((number & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
                  (((number >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
                 32;
        const auto magnitude = static_cast<int32_t>(number);
        pos = digits + length;
        // Reading digits looks at the character after them, so digits that
        // run to the last byte meet the end (the sentinel there is no digit).
        if (pos == end)
            endMet = true;
        value = negative ? -magnitude : magnitude;
        return true;
    }

    bool ReadNumberSlowly(int32_t& value);
    // Makes the first window and reads into it.
    bool Start();

    // Finds the "|" that closes the text at pos and notes the first zero byte
    // and the first backslash before it. The sentinel at the end stops it.
    char* ScanText(char*& zero, char*& backslash)
    {
        char* p = pos;
#if KESTRANE_SCAN_SSE2
        const __m128i separators = _mm_set1_epi8(kSeparator);
        const __m128i backslashes = _mm_set1_epi8('\\');
        for (;; p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const auto bars = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, separators)));
            auto zeros = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
            auto slashes = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, backslashes)));
            if (bars != 0) {
                // Only what comes before the "|" belongs to the text.
                const uint32_t before = (bars & (0u - bars)) - 1;
                zeros &= before;
                slashes &= before;
            }
            if (zeros != 0 && zero == nullptr)
                zero = p + std::countr_zero(zeros);
            if (slashes != 0 && backslash == nullptr)
                backslash = p + std::countr_zero(slashes);
            if (bars != 0)
                return p + std::countr_zero(bars);
        }
#else
        for (;; ++p) {
            if (*p == kSeparator)
                return p;
            if (*p == '\0' && zero == nullptr)
                zero = p;
            else if (*p == '\\' && backslash == nullptr)
                backslash = p;
        }
#endif
    }

    bool ReadText(std::size_t maxLength, bool unescape, FieldValue& value)
    {
        value.backslash = nullptr;
        if (pos == end) {
            // An empty text that meets the end.
            endMet = true;
            value.text = end;
            value.length = 0;
            return true;
        }
        char* zero = nullptr;
        char* backslash = nullptr;
        char* const p = ScanText(zero, backslash);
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
        // The text is a C string: a zero byte in the field ends it.
        const char* const textEnd = zero != nullptr ? zero : p;
        value.text = text;
        value.length = static_cast<std::size_t>(textEnd - text);
        // Bytes before the first backslash hold no pair to replace, and the
        // bytes past the zero byte cannot change the text.
        if (unescape && backslash != nullptr && backslash < textEnd)
            value.backslash = backslash;
        return true;
    }

    int fd = -1;
    bool ownsFd = true;
    // The part still to read, when only a part of the file is read.
    std::optional<FilePart> part;
    std::size_t sizeHint = 0;
    // The window: room for capacity bytes, then kReadPadding more.
    std::unique_ptr<char[]> data;
    std::size_t capacity = 0;
    char* recordStart = nullptr;
    char* pos = nullptr;
    // One past the last byte in view; the byte there is a "|" that stops
    // every scan.
    char* end = nullptr;
    // The window holds the rest of the file: no more bytes will come.
    bool complete = false;
    // A CR that ended what was read, held back until the next byte tells
    // whether it starts a CR LF pair; the window ends before it.
    bool heldCr = false;
    bool endMet = false;
    bool markMet = false;
};

// FindRecordStart for the layout whose field kinds are kinds[0..count).
int64_t FindRecordStart(const FieldKind* kinds, std::size_t count, int fd, uint64_t from);

// IntToDecimal's texts of the values -1024..1023, made once by it: the
// coordinates and types that make up most of a catalogue's numbers are
// copied from here instead of being converted again and again.
struct SmallDecimals
{
    static constexpr uint32_t kOffset = 1024;
    static constexpr uint32_t kCount = 2048;
    static constexpr std::size_t kWidth = 8;
    std::array<std::array<char, kWidth>, kCount> texts{};
    std::array<uint8_t, kCount> lengths{};
};

const SmallDecimals& SmallDecimalTexts();

// Writes a file's fields through a buffer into a DurableFile: the old file
// stays as it was unless every byte reached the disk and the new file took
// its place.
class FieldWriter final
{
public:
    explicit FieldWriter(const char* fileName);
    FieldWriter(const FieldWriter&) = delete;
    FieldWriter& operator=(const FieldWriter&) = delete;

    // False when the temporary file could not be made; nothing is written then.
    bool IsOpen() const { return file.has_value() && file->IsOpen(); }

    // The "|" before the field, then the field: a number in IntToDecimal's
    // form, a text as held with each LF written as CR LF.
    template <FieldKind Kind> void Write(const FieldValue& value)
    {
        if constexpr (Kind == FieldKind::Number32 || Kind == FieldKind::Number16) {
            if (kBufferSize - used < 1 + kDecimalBufferSize)
                Flush();
            char* const cursor = buffer.get() + used;
            cursor[0] = kSeparator;
            const auto slot = static_cast<uint32_t>(value.number) + SmallDecimals::kOffset;
            if (slot < SmallDecimals::kCount) {
                std::memcpy(cursor + 1, small.texts[slot].data(), SmallDecimals::kWidth);
                used += 1 + small.lengths[slot];
            } else {
                IntToDecimal(value.number, cursor + 1);
                used += 1 + DecimalLength(value.number);
            }
        } else {
            Put(&kSeparator, 1);
            if (value.text != nullptr && value.length != 0)
                PutText(value.text, value.length);
        }
    }

    // The "|" that closes the last record of a non-empty file.
    void Finish() { Put(&kSeparator, 1); }
    // True when every byte reached the disk and the file took the old one's place.
    bool Commit();
    // Why the file could not be written, as the system words it.
    std::string Failure() const { return file.has_value() ? file->Failure() : std::string(); }

private:
    // Large enough that a big catalogue takes a few write calls, not hundreds.
    static constexpr std::size_t kBufferSize = 1024 * 1024;

    // The length of IntToDecimal's text of value: a sign and its digits.
    // Counted from the value rather than measured in the buffer, whose bytes
    // were just stored one by one and would stall a word-wide read.
    static std::size_t DecimalLength(int32_t value)
    {
        const uint32_t magnitude =
            value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
        std::size_t length = value < 0 ? 2 : 1;
        for (const uint32_t power :
             {10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u, 100000000u, 1000000000u})
            length += magnitude >= power ? 1 : 0;
        return length;
    }

    void Put(const char* bytes, std::size_t length)
    {
        if (kBufferSize - used < length) {
            PutLarge(bytes, length);
            return;
        }
        std::memcpy(buffer.get() + used, bytes, length);
        used += length;
    }

    // Copies a text, each LF as CR LF, sixteen bytes at a time; a text may
    // be read kTextOverread bytes past its end.
    void PutText(const char* text, std::size_t length)
    {
#if KESTRANE_SCAN_SSE2
        if (kBufferSize - used >= 2 * length + 16) {
            const __m128i lineFeeds = _mm_set1_epi8('\n');
            char* out = buffer.get() + used;
            const char* in = text;
            const char* const stop = text + length;
            while (in < stop) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
                const auto left = static_cast<std::size_t>(stop - in);
                const std::size_t chunk = left < 16 ? left : 16;
                auto found = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeeds)));
                found &= (1u << chunk) - 1;
                if (found == 0) {
                    in += chunk;
                    out += chunk;
                    continue;
                }
                const auto before = static_cast<std::size_t>(std::countr_zero(found));
                out += before;
                *out++ = '\r';
                *out++ = '\n';
                in += before + 1;
            }
            used = static_cast<std::size_t>(out - buffer.get());
            return;
        }
#endif
        PutTextSlowly(text, length);
    }

    void PutTextSlowly(const char* text, std::size_t length);
    void PutLarge(const char* bytes, std::size_t length);
    void Flush();

    std::optional<DurableFile> file;
    std::unique_ptr<char[]> buffer;
    std::size_t used = 0;
    const SmallDecimals& small = SmallDecimalTexts();
};

} // namespace detail

namespace detail {

// Copies the record's texts out of the reader's window into texts, one after
// the other, each zero-terminated and with its line ends unescaped, points
// the values at the copies and returns the reference of the first.
template <FieldKind... Kinds> uint32_t KeepTexts(TextStore& texts, FieldValue* values)
{
    constexpr std::array<FieldKind, sizeof...(Kinds)> kinds{Kinds...};
    std::size_t size = 0;
    for (std::size_t field = 0; field < kinds.size(); ++field) {
        if (kinds[field] == FieldKind::Name || kinds[field] == FieldKind::Description)
            size += values[field].length + 1;
    }
    uint32_t reference = 0;
    char* place = texts.Take(size, reference);
    for (std::size_t field = 0; field < kinds.size(); ++field) {
        if (kinds[field] != FieldKind::Name && kinds[field] != FieldKind::Description)
            continue;
        FieldValue& value = values[field];
        std::memcpy(place, value.text, value.length);
        place[value.length] = '\0';
        if (value.backslash != nullptr) {
            const auto skipped = static_cast<std::size_t>(value.backslash - value.text);
            UnescapeNewlines(place + skipped, static_cast<int32_t>(value.length - skipped));
        }
        value.text = place;
        place += value.length + 1;
    }
    return reference;
}

} // namespace detail

namespace detail {

template <FieldKind... Kinds, typename AddRecord>
ReadEnd ReadFields(FieldReader& reader, TextStore& texts, AddRecord& add)
{
    texts.Expect(reader.SizeHint());
    // The first character is the "|" before the first field.
    reader.SkipChar();
    std::array<FieldValue, sizeof...(Kinds)> values{};
    while (!reader.AtEnd()) {
        if (!reader.BeginRecord())
            return ReadEnd::Unreadable;
        bool read = false;
        for (;;) {
            std::size_t field = 0;
            // Left to right, stopping at the first field that fails.
            read = (reader.template Read<Kinds>(values[field++]) && ...);
            if (!reader.RecordNeedsMore(read))
                break;
            if (!reader.ReadRecordAgain())
                return ReadEnd::Unreadable;
        }
        if (!read)
            return reader.AtEnd() && !reader.MetEndOfFileMark() ? ReadEnd::InRecord : ReadEnd::Stopped;
        const uint32_t kept = KeepTexts<Kinds...>(texts, values.data());
        add(values.data(), kept);
    }
    return reader.MetEndOfFileMark() ? ReadEnd::Stopped : ReadEnd::AtEnd;
}

} // namespace detail

template <FieldKind... Kinds, typename AddRecord>
bool ReadCatalogue(FieldLayout<Kinds...>, const char* fileName, TextStore& texts, AddRecord add)
{
    detail::FieldReader reader;
    if (!reader.Open(fileName))
        return true;
    return detail::ReadFields<Kinds...>(reader, texts, add) != ReadEnd::Unreadable;
}

template <FieldKind... Kinds, typename AddRecord>
ReadEnd ReadCataloguePart(FieldLayout<Kinds...>, const FilePart& part, TextStore& texts, AddRecord add)
{
    detail::FieldReader reader;
    if (!reader.OpenPart(part))
        return ReadEnd::Unreadable;
    return detail::ReadFields<Kinds...>(reader, texts, add);
}

template <FieldKind... Kinds> int64_t FindRecordStart(FieldLayout<Kinds...>, int fd, uint64_t from)
{
    constexpr std::array<FieldKind, sizeof...(Kinds)> kinds{Kinds...};
    return detail::FindRecordStart(kinds.data(), kinds.size(), fd, from);
}

template <FieldKind... Kinds>
int64_t MovableEnd::Split(FieldLayout<Kinds...> layout, int fd, uint64_t size, uint64_t least)
{
    const std::lock_guard<std::mutex> hold(lock);
    if (closed || end != FilePart::kToTheEnd || size < readTo || size - readTo < least)
        return -1;
    const int64_t start = FindRecordStart(layout, fd, readTo + (size - readTo) / 2);
    if (start <= static_cast<int64_t>(readTo))
        return -1;
    end = static_cast<uint64_t>(start);
    return start;
}

template <FieldKind... Kinds, typename FillRecord>
bool WriteCatalogue(FieldLayout<Kinds...>, const char* fileName, int32_t count, FillRecord fill,
                    std::string* reason)
{
    detail::FieldWriter writer(fileName);
    const auto failed = [&] {
        if (reason != nullptr)
            *reason = writer.Failure();
        return false;
    };
    if (!writer.IsOpen())
        return failed();
    std::array<FieldValue, sizeof...(Kinds)> values{};
    for (int32_t index = 0; index < count; ++index) {
        fill(index, values.data());
        std::size_t field = 0;
        (writer.template Write<Kinds>(values[field++]), ...);
    }
    if (count > 0)
        writer.Finish();
    return writer.Commit() || failed();
}
