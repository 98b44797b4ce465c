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
// never move, so a text handed out stays valid until Clear, and loading a big
// catalogue costs a few allocations instead of two per record. Every block
// has kTextOverread readable bytes after its last text.
//
// A text is found from a 32-bit reference (half the size of a pointer, which
// counts with millions of records): the blocks are laid end to end in slots
// of 16 MB, a reference is a slot and an offset in it, and a block takes as
// many slots as its size needs. A store holds up to 4 GB of texts.
class TextStore final
{
public:
    TextStore() = default;
    TextStore(const TextStore&) = delete;
    TextStore& operator=(const TextStore&) = delete;

    // size bytes in one piece, for the caller to fill, and their reference.
    char* Take(std::size_t size, uint32_t& reference)
    {
        if (size > room)
            StartBlock(size);
        char* const place = next;
        reference = nextReference;
        next += size;
        nextReference += static_cast<uint32_t>(size);
        room -= size;
        return place;
    }
    const char* At(uint32_t reference) const
    {
        return slots[reference >> kSlotBits] + (reference & kSlotMask);
    }
    char* At(uint32_t reference) { return slots[reference >> kSlotBits] + (reference & kSlotMask); }
    // A hint that the text at reference is about to be read (always inlined,
    // as RecordArray::Fetch says why).
    [[gnu::always_inline]] void Fetch(uint32_t reference) const
    {
#if defined(__GNUC__)
        __builtin_prefetch(At(reference));
#else
        (void)reference;
#endif
    }
    // Makes room for size more bytes in one block, so that a catalogue whose
    // texts are at most its file's size is held in one block. Pages of it
    // that are never filled are never touched, so they cost address space only.
    void Expect(std::size_t size)
    {
        if (size > room)
            StartBlock(size);
    }
    // Gives back the last size bytes taken, for the next Take.
    void GiveBack(std::size_t size)
    {
        next -= size;
        nextReference -= static_cast<uint32_t>(size);
        room += size;
    }
    // Whether a text equal to the length bytes at reference (which are
    // followed by their zero) was kept lately, and if so where; when not,
    // this one is remembered in its stead. Lately means one of a few thousand
    // texts recently looked up, so repeated texts are found at a small, fixed
    // cost however many texts there are.
    // Texts shorter than four bytes are never looked up.
    bool FindRecent(uint32_t reference, std::size_t length, uint32_t& earlier);

    void Clear();
    void Swap(TextStore& other) noexcept;
    // Takes the texts of other after these, without a copy, and returns what
    // to add to other's references; other is left empty. Texts taken later
    // go after other's.
    uint32_t Append(TextStore& other);

private:
    static constexpr unsigned kSlotBits = 24;
    static constexpr uint32_t kSlotMask = (uint32_t{1} << kSlotBits) - 1;
    static constexpr std::size_t kSlotSize = std::size_t{1} << kSlotBits;
    static constexpr std::size_t kSlots = std::size_t{1} << (32 - kSlotBits);

    void StartBlock(std::size_t size);

    struct Recent
    {
        uint32_t reference;
        uint32_t length;
    };
    static constexpr unsigned kRecentBits = 12;

    std::vector<std::unique_ptr<char[]>> blocks;
    // Where each slot starts; the slots of one block follow each other.
    std::unique_ptr<char*[]> slots;
    std::size_t slotsUsed = 0;
    char* next = nullptr;
    uint32_t nextReference = 0;
    std::size_t room = 0;
    // FindRecent's texts by a hash of their bytes, one per hash; made at the
    // first look-up. A length of zero marks a free place.
    std::unique_ptr<Recent[]> recent;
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
// The description repeats one kept earlier in the same store: in its place
// after the name lie four bytes saying how far before the record's reference
// that one starts. Catalogues repeat a few descriptions thousands of times.
inline constexpr uint8_t kSharedDescription = 4;

template <typename Record> const char* Name(const TextStore& texts, const Record& record)
{
    return (record.absent & kNoName) != 0 ? nullptr : texts.At(record.texts);
}

template <typename Record> const char* Description(const TextStore& texts, const Record& record)
{
    if ((record.absent & kNoDescription) != 0)
        return nullptr;
    const char* const name = texts.At(record.texts);
    const char* const after = name + FullLength(name, record.nameLength) + 1;
    if ((record.absent & kSharedDescription) == 0)
        return after;
    uint32_t back = 0;
    std::memcpy(&back, after, sizeof back);
    return texts.At(record.texts - back);
}

template <typename Record> std::size_t NameLength(const TextStore& texts, const Record& record)
{
    return (record.absent & kNoName) != 0 ? 0 : FullLength(texts.At(record.texts), record.nameLength);
}

template <typename Record> std::size_t DescriptionLength(const TextStore& texts, const Record& record)
{
    const char* const description = Description(texts, record);
    return description == nullptr ? 0 : FullLength(description, record.descriptionLength);
}

// Whether two records hold the same texts byte for byte, an absent one
// differing from an empty one: both lie in one piece, compared at once.
template <typename Record>
bool SameTexts(const TextStore& texts, const Record& record, const TextStore& otherTexts, const Record& other)
{
    constexpr uint8_t kAbsence = kNoName | kNoDescription;
    if ((record.absent & kAbsence) != (other.absent & kAbsence) || record.nameLength != other.nameLength ||
        record.descriptionLength != other.descriptionLength)
        return false;
    // A name and a description held one after the other compare at once;
    // a shared description is compared where it lies.
    const char* const name = texts.At(record.texts);
    const char* const otherName = otherTexts.At(other.texts);
    const std::size_t nameLength = FullLength(name, record.nameLength);
    if (nameLength != FullLength(otherName, other.nameLength))
        return false;
    const char* const description = Description(texts, record);
    const char* const otherDescription = Description(otherTexts, other);
    const std::size_t descriptionLength = FullLength(description, record.descriptionLength);
    if (descriptionLength != FullLength(otherDescription, other.descriptionLength))
        return false;
    if (description == name + nameLength + 1 && otherDescription == otherName + nameLength + 1)
        return std::memcmp(name, otherName, nameLength + descriptionLength + 2) == 0;
    return std::memcmp(name, otherName, nameLength) == 0 &&
           (descriptionLength == 0 || std::memcmp(description, otherDescription, descriptionLength) == 0);
}

// Keeps the description of a record whose texts were just stored, the last
// texts taken from texts, once: when it repeats a description kept lately, it
// is replaced by how far back that one lies, and the rest of its bytes are
// given back.
template <typename Record> void ShareDescription(TextStore& texts, Record& record, std::size_t nameLength)
{
    if ((record.absent & kNoDescription) != 0)
        return;
    const uint32_t reference = record.texts + static_cast<uint32_t>(nameLength) + 1;
    const std::size_t length = FullLength(texts.At(reference), record.descriptionLength);
    // FindRecent looks only at texts of at least the four bytes that replace them.
    uint32_t earlier = 0;
    if (!texts.FindRecent(reference, length, earlier))
        return;
    const uint32_t back = record.texts - earlier;
    std::memcpy(texts.At(reference), &back, sizeof back);
    texts.GiveBack(length + 1 - sizeof back);
    record.absent |= kSharedDescription;
}

// Copies both texts (a null one as an empty one) into texts and sets the
// record's text fields.
template <typename Record>
void Store(TextStore& texts, Record& record, const char* name, std::size_t nameLength,
           const char* description, std::size_t descriptionLength)
{
    char* const place = texts.Take(nameLength + descriptionLength + 2, record.texts);
    if (nameLength != 0)
        std::memcpy(place, name, nameLength);
    place[nameLength] = '\0';
    if (descriptionLength != 0)
        std::memcpy(place + nameLength + 1, description, descriptionLength);
    place[nameLength + 1 + descriptionLength] = '\0';
    record.nameLength = HeldLength<decltype(record.nameLength)>(nameLength);
    record.descriptionLength = HeldLength<decltype(record.descriptionLength)>(descriptionLength);
    record.absent =
        static_cast<uint8_t>((name == nullptr ? kNoName : 0) | (description == nullptr ? kNoDescription : 0));
    ShareDescription(texts, record, nameLength);
}

} // namespace recordtexts
