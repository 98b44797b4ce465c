#pragma once

#include "catalogue/TextStore.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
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

// The block count a list reports: the number of 128-entry blocks an item
// array would have if it grew by one block whenever count reached
// blockCount * 128 - 1, before a record is stored. Returns the figure for one
// more record. The records themselves sit in 1024-entry blocks (RecordArray),
// which this figure does not describe.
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
    // While reading, the first backslash of a description, if it comes before
    // the text's end: the escaped line ends are turned back from there.
    const char* backslash = nullptr;
};

// The syntax's marks and limits.
inline constexpr char kSeparator = '|';
// The reader's buffers hold 50 and 4096 bytes including the terminating zero.
inline constexpr std::size_t kMaxNameLength = 49;
inline constexpr std::size_t kMaxDescriptionLength = 4095;
// Bytes after the end of a file's buffer: the sentinel "|" and room for the
// scans to read sixteen bytes from any position up to it.
inline constexpr std::size_t kReadPadding = kTextOverread;

// A record layout: the kinds of its fields in file order.
template <FieldKind... Kinds> struct FieldLayout
{
    static constexpr std::size_t kSize = sizeof...(Kinds);
    static constexpr std::array<FieldKind, kSize> kKinds{Kinds...};
};

// The reading loop: hands the values of every complete record of the file to
// add (called with a pointer to the record's values, in layout order, and the
// TextStore reference of its first text), in file order. The record's texts
// are copied into texts one after the other, each zero-terminated, before add
// sees them. A file that cannot be opened
// gives no record; reading ends at the first field that cannot be read.
// Returns false when reading the file failed part way: the records already
// handed to add are to be dropped, as for a file that cannot be opened.
template <FieldKind... Kinds, typename AddRecord>
bool ReadCatalogue(FieldLayout<Kinds...>, const char* fileName, TextStore& texts, AddRecord add);

// How reading a file, or a part of one, ended.
enum class ReadEnd : uint8_t
{
    AtEnd,      // at the end of what was read, after a whole record (or none)
    InRecord,   // at the end, within a record, which was not handed on
    Stopped,    // before the end: at a field that cannot be read, or a byte 26
    Unreadable, // reading failed part way
};

class MovableEnd;

// The bytes [begin, end) of the open file fd, read without moving its offset,
// so that two parts can be read at once; end kToTheEnd reads to the file's end.
// With movable, the end is the one it holds when each read starts.
struct FilePart
{
    static constexpr uint64_t kToTheEnd = ~uint64_t{0};
    int fd = -1;
    uint64_t begin = 0;
    uint64_t end = kToTheEnd;
    MovableEnd* movable = nullptr;
};

// The end of a part being read, which another thread may move back to a
// place the reader has not read yet, so as to read the rest itself.
class MovableEnd final
{
public:
    // Lets the reader at offset at read up to wanted bytes, but not past the
    // end: calls read(allowed) with the lock held, unless nothing is left,
    // and returns how many bytes read took.
    template <typename Read> std::size_t ReadUpTo(uint64_t at, std::size_t wanted, Read read)
    {
        const std::lock_guard<std::mutex> hold(lock);
        const uint64_t left = end > at ? end - at : 0;
        const auto allowed = static_cast<std::size_t>(std::min<uint64_t>(wanted, left));
        const std::size_t got = allowed == 0 ? 0 : read(allowed);
        readTo = at + got;
        return got;
    }
    // Moves the end back to a record start of the layout about halfway
    // between what was read and offset size, when at least least bytes are
    // left, and only once; returns the new end, or -1.
    template <FieldKind... Kinds>
    int64_t Split(FieldLayout<Kinds...> layout, int fd, uint64_t size, uint64_t least);
    // Moves the end back to start, a "|" of the file, as Split would had it
    // guessed start, whatever is left; returns start, or -1 when the reader
    // is there already or the end has moved.
    int64_t SplitAt(uint64_t start, uint64_t size)
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (closed || end != FilePart::kToTheEnd || start <= readTo || start >= size)
            return -1;
        end = start;
        return static_cast<int64_t>(start);
    }
    // No later Split moves the end; returns whether one did before.
    bool Close()
    {
        const std::lock_guard<std::mutex> hold(lock);
        closed = true;
        return end != FilePart::kToTheEnd;
    }

private:
    std::mutex lock;
    uint64_t end = FilePart::kToTheEnd;
    uint64_t readTo = 0;
    bool closed = false;
};

// The reading loop over a part of a file, as if the part were the whole
// file (it must start with the "|" before a record's first field).
template <FieldKind... Kinds, typename AddRecord>
ReadEnd ReadCataloguePart(FieldLayout<Kinds...>, const FilePart& part, TextStore& texts, AddRecord add);

// The offset, from offset from on, of a "|" that starts a record of the
// layout by the look of the next few records, or -1 where none shows nearby.
// Only a guess: reading up to it tells whether a record starts there.
template <FieldKind... Kinds> int64_t FindRecordStart(FieldLayout<Kinds...>, int fd, uint64_t from);

// The writing loop: every record that fill gives for the indexes 0 to
// count - 1, then the closing "|" when there is one. The file is replaced
// durably and whole, or not at all; returns whether it was, and otherwise
// stores why in reason when one is given.
template <FieldKind... Kinds, typename FillRecord>
bool WriteCatalogue(FieldLayout<Kinds...>, const char* fileName, int32_t count, FillRecord fill,
                    std::string* reason = nullptr);

// The loops and their hot paths, inlined into each layout's instantiation.
#include "catalogue/detail/CatalogueScan.h"
