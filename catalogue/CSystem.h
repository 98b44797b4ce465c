#pragma once

#include "catalogue/RecordArray.h"
#include "catalogue/TextStore.h"

#include <cstdint>
#include <memory>
#include <string>

// One star system of the galaxy.
class CSystem final
{
public:
    // Every field starts empty; each value then goes through its setter, so a
    // rejected value leaves its field at 0.
    explicit CSystem(int32_t id, const char* name, const char* description, int16_t x, int16_t y);
    CSystem(const CSystem&) = delete;
    CSystem& operator=(const CSystem&) = delete;

    // Setters return 0 when the value is stored and 1 when it is rejected (the
    // field then keeps its value). Identifiers are at least 1, coordinates lie
    // in -500..500. A null text leaves the field absent.
    int32_t SetId(int32_t value);
    int32_t SetX(int16_t value);
    int32_t SetY(int16_t value);
    int32_t SetName(const char* value);
    int32_t SetDescription(const char* value);

    int32_t GetId() const { return id; }
    int16_t GetX() const { return x; }
    int16_t GetY() const { return y; }
    // The record's own text, null when absent.
    const char* GetName() const { return name.get(); }
    const char* GetDescription() const { return description.get(); }

    static bool IsValidId(int32_t value) { return value >= 1; }
    static bool IsValidCoordinate(int16_t value) { return value >= -500 && value <= 500; }

private:
    int32_t id = 0;
    int16_t x = 0;
    int16_t y = 0;
    std::unique_ptr<char[]> name;
    std::unique_ptr<char[]> description;
};

// The owning, ordered list of all systems, read by position.
struct FieldValue;
class SharedLoad;

class CSystem_List final
{
public:
    CSystem_List() = default;
    CSystem_List(const CSystem_List&) = delete;
    CSystem_List& operator=(const CSystem_List&) = delete;

    // Drops every record; texts handed out before are invalid afterwards.
    void Clear();
    // Exchanges the records of two lists; texts handed out stay valid and
    // belong to the other list afterwards.
    void Swap(CSystem_List& other) noexcept;
    // Appends a record built by the CSystem rules (rejected values become 0).
    // The texts are copied. Always returns 0.
    int32_t Add(int32_t id, const char* name, const char* description, int16_t x, int16_t y);

    int32_t GetCount() const { return count; }
    // The reported room, in 128-entry blocks: 0 while empty; an Add that
    // finds the count at blockCount * 128 - 1 (127, 255, 383...) adds one.
    // The figure is kept for those who read it; the records themselves sit
    // in 1024-entry blocks (RecordArray).
    int32_t GetBlockCount() const { return blockCount; }

    // No range check: the caller keeps 0 <= index < GetCount().
    int32_t GetId(int32_t index) const { return items[Slot(index)].id; }
    int16_t GetX(int32_t index) const { return items[Slot(index)].x; }
    int16_t GetY(int32_t index) const { return items[Slot(index)].y; }
    const char* GetName(int32_t index) const { return recordtexts::Name(texts, items[Slot(index)]); }
    const char* GetDescription(int32_t index) const
    {
        return recordtexts::Description(texts, items[Slot(index)]);
    }
    // Whether the record at index has the texts of other's record at
    // otherIndex, byte for byte (an absent text differs from an empty one).
    bool SameTexts(int32_t index, const CSystem_List& other, int32_t otherIndex) const
    {
        return recordtexts::SameTexts(texts, items[Slot(index)], other.texts, other.items[Slot(otherIndex)]);
    }
    // Hints for a reader that goes through the records in no order of theirs:
    // the record at index, and then, once it has been fetched, its texts
    // (read through the record) are about to be read. Always inlined, as
    // RecordArray::Fetch says why.
    [[gnu::always_inline]] void FetchRecord(int32_t index) const { items.Fetch(Slot(index)); }
    [[gnu::always_inline]] void FetchTexts(int32_t index) const { texts.Fetch(items[Slot(index)].texts); }

    // Orders the records by name (bytes compared unsigned) exactly as a
    // selection sort with exchanges would leave them. Always returns 0. A
    // list sorted since its last change is left as it is at no cost, since
    // the sort leaves a sorted list unchanged.
    int32_t SortByName();

    // Appends the records of a systems catalogue file, in file order. A file
    // that cannot be opened adds nothing.
    void Load(const char* fileName);
    // Load of the shared load's file, which its Help can share.
    void Load(SharedLoad& shared);
    // Replaces the file with every record, in list order. The old file stays
    // untouched unless the whole new content was written; returns whether it
    // was, and otherwise stores why in reason when one is given.
    bool Save(const char* fileName, std::string* reason = nullptr) const;

private:
    // 16 bytes: the texts are found from one reference (TextStore.h).
    struct Record
    {
        uint32_t texts;
        int32_t id;
        int16_t x;
        int16_t y;
        uint16_t descriptionLength;
        uint8_t nameLength;
        uint8_t absent;
    };
    static_assert(sizeof(Record) == 16);

    static std::size_t Slot(int32_t index) { return static_cast<std::size_t>(index); }
    // Appends a record whose texts fields are set, with the values the
    // CSystem rules keep.
    void AddChecked(Record record, int32_t id, int16_t x, int16_t y);
    friend class SharedLoad;

    // Appends a record read from a file.
    void AddRead(const FieldValue* field, uint32_t kept);
    // Appends other's records and takes its texts; other is left empty.
    void Append(CSystem_List& other);

    int32_t blockCount = 0;
    int32_t count = 0;
    RecordArray<Record> items;
    TextStore texts;
    // Sorted by name and unchanged since.
    bool inNameOrder = false;
};

// A load of a systems file that a second thread can share: while
// CSystem_List::Load(shared) reads the file from its start, Help reads the
// second half of what is left, if enough is, and the load appends it.
class SharedLoad final
{
public:
    explicit SharedLoad(const char* fileName);
    ~SharedLoad();
    SharedLoad(const SharedLoad&) = delete;
    SharedLoad& operator=(const SharedLoad&) = delete;

    // Called from another thread than the load's; returns at once when there
    // is nothing to share.
    void Help();
    // Help, with the second part starting at the "|" at offset start instead
    // of where the guess would put it, whatever the file's size: any guess
    // must give the records of a plain load, and tests try each.
    void HelpFrom(uint64_t start);

private:
    friend class CSystem_List;
    struct State;

    void ReadRest(int64_t start);

    std::unique_ptr<State> state_;
};
