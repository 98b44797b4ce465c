#pragma once

#include "catalogue/RecordArray.h"
#include "catalogue/TextStore.h"

#include <cstdint>
#include <memory>
#include <string>

// One planet, placed inside its system.
class CPlanet final
{
public:
    // Every field starts empty; each value then goes through its setter, so a
    // rejected value leaves its field at 0.
    explicit CPlanet(int32_t id, const char* name, const char* description, int16_t x, int16_t y,
                     int32_t systemId, int16_t type);
    CPlanet(const CPlanet&) = delete;
    CPlanet& operator=(const CPlanet&) = delete;

    // Setters return 0 when the value is stored and 1 when it is rejected (the
    // field then keeps its value). Identifiers are at least 1, positions lie in
    // -10..10, any type is stored. A null text leaves the field absent.
    int32_t SetId(int32_t value);
    int32_t SetSystemId(int32_t value);
    int32_t SetX(int16_t value);
    int32_t SetY(int16_t value);
    int32_t SetType(int16_t value);
    int32_t SetName(const char* value);
    int32_t SetDescription(const char* value);

    int32_t GetId() const { return id; }
    int16_t GetX() const { return x; }
    int16_t GetY() const { return y; }
    int16_t GetType() const { return type; }
    int32_t GetSystemId() const { return systemId; }
    // The record's own text, null when absent.
    const char* GetName() const { return name.get(); }
    const char* GetDescription() const { return description.get(); }

    static bool IsValidId(int32_t value) { return value >= 1; }
    static bool IsValidPosition(int16_t value) { return value >= -10 && value <= 10; }

private:
    int32_t id = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t type = 0;
    int32_t systemId = 0;
    std::unique_ptr<char[]> name;
    std::unique_ptr<char[]> description;
};

// An owning list of planets in the order they were added, read by position.
class CPlanet_List final
{
public:
    CPlanet_List() = default;
    CPlanet_List(const CPlanet_List&) = delete;
    CPlanet_List& operator=(const CPlanet_List&) = delete;

    // Drops every record; texts handed out before are invalid afterwards.
    void Clear();
    // Exchanges the records of two lists; texts handed out stay valid and
    // belong to the other list afterwards.
    void Swap(CPlanet_List& other) noexcept;
    // Appends a record built by the CPlanet rules (rejected values become 0).
    // The texts are copied. Always returns 0.
    int32_t Add(int32_t id, const char* name, const char* description, int16_t x, int16_t y, int32_t systemId,
                int16_t type);

    int32_t GetCount() const { return count; }
    // The reported room in 128-entry blocks, counted as CSystem_List counts
    // its own; the records themselves sit in 1024-entry blocks (RecordArray).
    int32_t GetBlockCount() const { return blockCount; }

    // No range check: the caller keeps 0 <= index < GetCount().
    int32_t GetId(int32_t index) const { return items[Slot(index)].id; }
    int32_t GetSystemId(int32_t index) const { return items[Slot(index)].systemId; }
    int16_t GetX(int32_t index) const { return items[Slot(index)].x; }
    int16_t GetY(int32_t index) const { return items[Slot(index)].y; }
    int16_t GetType(int32_t index) const { return items[Slot(index)].type; }
    const char* GetName(int32_t index) const { return recordtexts::Name(texts, items[Slot(index)]); }
    const char* GetDescription(int32_t index) const
    {
        return recordtexts::Description(texts, items[Slot(index)]);
    }
    // Whether the record at index has the texts of other's record at
    // otherIndex, byte for byte (an absent text differs from an empty one).
    bool SameTexts(int32_t index, const CPlanet_List& other, int32_t otherIndex) const
    {
        return recordtexts::SameTexts(texts, items[Slot(index)], other.texts, other.items[Slot(otherIndex)]);
    }
    // Hints for a reader that goes through the records in no order of theirs:
    // the record at index, and then, once it has been fetched, its texts
    // (read through the record) are about to be read. Always inlined, as
    // RecordArray::Fetch says why.
    [[gnu::always_inline]] void FetchRecord(int32_t index) const { items.Fetch(Slot(index)); }
    [[gnu::always_inline]] void FetchTexts(int32_t index) const { texts.Fetch(items[Slot(index)].texts); }

    // Appends the records of a planets catalogue file, in file order. A file
    // that cannot be opened adds nothing.
    void Load(const char* fileName);
    // Replaces the file with every record, in list order. The old file stays
    // untouched unless the whole new content was written; returns whether it
    // was, and otherwise stores why in reason when one is given.
    bool Save(const char* fileName, std::string* reason = nullptr) const;

private:
    // 20 bytes, so that millions of planets stay small: a position lies in
    // -10..10, and the texts are found from one reference (TextStore.h).
    struct Record
    {
        uint32_t texts;
        int32_t id;
        int32_t systemId;
        int16_t type;
        uint16_t descriptionLength;
        int8_t x;
        int8_t y;
        uint8_t nameLength;
        uint8_t absent;
    };
    static_assert(sizeof(Record) == 20);

    static std::size_t Slot(int32_t index) { return static_cast<std::size_t>(index); }
    // Appends a record whose texts fields are set, with the values the
    // CPlanet rules keep.
    void AddChecked(Record record, int32_t id, int16_t x, int16_t y, int32_t systemId, int16_t type);

    int32_t blockCount = 0;
    int32_t count = 0;
    RecordArray<Record> items;
    TextStore texts;
};
