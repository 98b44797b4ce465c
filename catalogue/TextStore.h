#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// Bytes that may be read past the end of any text a list holds: the writer
// copies texts sixteen bytes at a time.
inline constexpr std::size_t kTextOverread = 16;

// Owns the texts of a list's records. Texts are packed into large blocks that
// never move, so a pointer handed out stays valid until Clear, and loading a
// big catalogue costs a few allocations instead of two per record. Every
// block has kTextOverread readable bytes after its last text.
class TextStore final
{
public:
    TextStore() = default;
    TextStore(const TextStore&) = delete;
    TextStore& operator=(const TextStore&) = delete;

    // A zero-terminated copy of the first length bytes of text; null stays null.
    const char* Store(const char* text, std::size_t length);
    // size bytes in one piece, for the caller to fill.
    char* Take(std::size_t size)
    {
        if (size > room)
            StartBlock(size);
        char* const place = next;
        next += size;
        room -= size;
        return place;
    }
    // Makes room for size more bytes in one block, so that a catalogue whose
    // texts are at most its file's size is held in one block. Pages of it
    // that are never filled are never touched, so they cost address space only.
    void Expect(std::size_t size)
    {
        if (size > room)
            StartBlock(size);
    }
    void Clear();

private:
    void StartBlock(std::size_t size);

    std::vector<std::unique_ptr<char[]>> blocks;
    char* next = nullptr;
    std::size_t room = 0;
};

// The lists keep each text's length beside it, so that writing a catalogue
// needs no scan; a text too long for its length field is measured again when
// needed.
template <typename Length> Length HeldLength(std::size_t length)
{
    constexpr auto kLong = static_cast<std::size_t>(static_cast<Length>(~Length{0}));
    return static_cast<Length>(length < kLong ? length : kLong);
}

template <typename Length> std::size_t FullLength(const char* text, Length held)
{
    if (text == nullptr)
        return 0;
    return held != static_cast<Length>(~Length{0}) ? held : std::strlen(text);
}

// A record's name and description sit together in its list's TextStore: the
// name, its zero, then the description and its zero. An absent text is held
// as an empty one and marked, so that the description is always found after
// the name. The record keeps these fields under these names.
namespace recordtexts {

inline constexpr uint8_t kNoName = 1;
inline constexpr uint8_t kNoDescription = 2;

template <typename Record> const char* Name(const Record& record)
{
    return (record.absent & kNoName) != 0 ? nullptr : record.texts;
}

template <typename Record> const char* Description(const Record& record)
{
    if ((record.absent & kNoDescription) != 0)
        return nullptr;
    return record.texts + FullLength(record.texts, record.nameLength) + 1;
}

template <typename Record> std::size_t NameLength(const Record& record)
{
    return (record.absent & kNoName) != 0 ? 0 : FullLength(record.texts, record.nameLength);
}

template <typename Record> std::size_t DescriptionLength(const Record& record)
{
    const char* const description = Description(record);
    return description == nullptr ? 0 : FullLength(description, record.descriptionLength);
}

// Copies both texts (a null one as an empty one) into texts and sets the
// record's text fields.
template <typename Record>
void Store(TextStore& texts, Record& record, const char* name, std::size_t nameLength,
           const char* description, std::size_t descriptionLength)
{
    char* const place = texts.Take(nameLength + descriptionLength + 2);
    if (nameLength != 0)
        std::memcpy(place, name, nameLength);
    place[nameLength] = '\0';
    if (descriptionLength != 0)
        std::memcpy(place + nameLength + 1, description, descriptionLength);
    place[nameLength + 1 + descriptionLength] = '\0';
    record.texts = place;
    record.nameLength = HeldLength<decltype(record.nameLength)>(nameLength);
    record.descriptionLength = HeldLength<decltype(record.descriptionLength)>(descriptionLength);
    record.absent =
        static_cast<uint8_t>((name == nullptr ? kNoName : 0) | (description == nullptr ? kNoDescription : 0));
}

} // namespace recordtexts
