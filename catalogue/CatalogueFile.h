#pragma once

#include <array>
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

// The fields of a file as a text-mode read sees them: the whole file in
// memory, each CR LF taken as LF, nothing from the first byte 26 on.
class FieldReader final
{
public:
    // Reads the whole file; false when it cannot be opened or read.
    bool Open(const char* fileName);

    // True once a read or a skip has tried to take a character past the last.
    bool AtEnd() const { return endMet; }
    void SkipChar();
    // Reads one field of the given kind and skips what closes it. False when
    // the record cannot be completed: the end met before its description, or
    // a field that holds no acceptable value.
    bool Read(FieldKind kind, FieldValue& value);

private:
    bool ReadNumber(int32_t& value);
    bool ReadText(std::size_t maxLength, FieldValue& value);

    std::unique_ptr<char[]> data;
    char* pos = nullptr;
    char* end = nullptr;
    bool endMet = false;
};

// Collects a file's bytes in memory, then puts them in place of the old file
// in one step.
class FieldWriter final
{
public:
    explicit FieldWriter(std::size_t expectedSize);
    void Write(FieldKind kind, const FieldValue& value);
    // The "|" that closes the last record of a non-empty file.
    void Finish();
    // Writes the bytes to a temporary file beside fileName and renames it over
    // fileName. On any failure the old file is left as it was and no
    // temporary file remains.
    bool Commit(const char* fileName) const;

    const std::string& Bytes() const { return out; }

private:
    std::string out;
};

// Appends every record of the file: add(values) gets one array of values per
// complete record, in file order.
template <std::size_t N, typename AddRecord>
void ReadCatalogue(const char* fileName, const std::array<FieldKind, N>& layout, AddRecord&& add)
{
    FieldReader reader;
    if (!reader.Open(fileName))
        return;
    // The first character is the "|" before the first field.
    reader.SkipChar();
    std::array<FieldValue, N> values{};
    while (!reader.AtEnd()) {
        for (std::size_t i = 0; i < N; ++i) {
            if (!reader.Read(layout[i], values[i]))
                return;
        }
        add(values);
    }
}

// Writes count records, fill(index, values) giving the fields of each.
template <std::size_t N, typename FillRecord>
bool WriteCatalogue(const char* fileName, const std::array<FieldKind, N>& layout, int32_t count,
                    std::size_t expectedSize, FillRecord&& fill)
{
    FieldWriter writer(expectedSize);
    std::array<FieldValue, N> values{};
    for (int32_t index = 0; index < count; ++index) {
        fill(index, values);
        for (std::size_t i = 0; i < N; ++i)
            writer.Write(layout[i], values[i]);
    }
    if (count > 0)
        writer.Finish();
    return writer.Commit(fileName);
}
