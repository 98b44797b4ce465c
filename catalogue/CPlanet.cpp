/*
 * Keeps planets in two forms, a CPlanet that owns its two texts and a CPlanet_List of small
 * records whose texts lie in one store, and reads and writes the list as a catalogue file. Both
 * apply the same range checks, but CPlanet's setters report a refusal where the list stores 0. Add
 * and Load meet in AddChecked, which needs a record whose text fields are already filled.
 */
#include "catalogue/CPlanet.h"

#include "catalogue/CatalogueFile.h"
#include "common/OutOfMemory.h"

#include <utility>

namespace {

// The fields of a planets.dat record, in file order.
constexpr FieldLayout<FieldKind::Number32, FieldKind::Number16, FieldKind::Number16, FieldKind::Number32,
                      FieldKind::Number16, FieldKind::Name, FieldKind::Description>
    kPlanetLayout;

} // namespace

// The setters' results are dropped: with x_ 11, SetX returns 1 and x keeps its initial 0, while
// the other fields are still set.
CPlanet::CPlanet(int32_t id_, const char* name_, const char* description_, int16_t x_, int16_t y_,
                 int32_t systemId_, int16_t type_)
{
    SetId(id_);
    SetName(name_);
    SetDescription(description_);
    SetX(x_);
    SetY(y_);
    SetType(type_);
    SetSystemId(systemId_);
}

int32_t CPlanet::SetId(int32_t value)
{
    if (!IsValidId(value))
        return 1;
    id = value;
    return 0;
}

int32_t CPlanet::SetSystemId(int32_t value)
{
    if (!IsValidId(value))
        return 1;
    systemId = value;
    return 0;
}

int32_t CPlanet::SetX(int16_t value)
{
    if (!IsValidPosition(value))
        return 1;
    x = value;
    return 0;
}

int32_t CPlanet::SetY(int16_t value)
{
    if (!IsValidPosition(value))
        return 1;
    y = value;
    return 0;
}

int32_t CPlanet::SetType(int16_t value)
{
    type = value;
    return 0;
}

int32_t CPlanet::SetName(const char* value)
{
    // The copy is complete before the assignment frees the old text, so value may be this planet's
    // own GetName().
    name = CopyText(value);
    return 0;
}

int32_t CPlanet::SetDescription(const char* value)
{
    description = CopyText(value);
    return 0;
}

void CPlanet_List::Swap(CPlanet_List& other) noexcept
{
    // A record refers to its texts inside its own list's store, so items and texts have to change
    // hands together.
    std::swap(blockCount, other.blockCount);
    std::swap(count, other.count);
    items.swap(other.items);
    texts.Swap(other.texts);
}

void CPlanet_List::Clear()
{
    items.clear();
    texts.Clear();
    count = 0;
    blockCount = 0;
}

int32_t CPlanet_List::Add(int32_t id, const char* name, const char* description, int16_t x, int16_t y,
                          int32_t systemId, int16_t type)
{
    Record record{};
    recordtexts::Store(texts, record, name, TextLength(name), description, TextLength(description));
    AddChecked(record, id, x, y, systemId, type);
    return 0;
}

inline void CPlanet_List::AddChecked(Record record, int32_t id, int16_t x, int16_t y, int32_t systemId,
                                     int16_t type)
{
    // Needs the count before this record, so it has to precede ++count: the add that finds 127
    // records raises the figure from 1 to 2.
    blockCount = GrownBlockCount(count, blockCount);
    record.id = CPlanet::IsValidId(id) ? id : 0;
    record.systemId = CPlanet::IsValidId(systemId) ? systemId : 0;
    // The check sees the 16-bit value, before the cast: 10 is kept, 11 becomes 0, and what is left
    // fits in 8 bits.
    record.x = static_cast<int8_t>(CPlanet::IsValidPosition(x) ? x : 0);
    record.y = static_cast<int8_t>(CPlanet::IsValidPosition(y) ? y : 0);
    record.type = type;
    items.push_back(record);
    ++count;
}

void CPlanet_List::Load(const char* fileName)
{
    const int32_t countBefore = count;
    const int32_t blockCountBefore = blockCount;
    const bool read =
        ReadCatalogue(kPlanetLayout, fileName, texts, [this](const FieldValue* field, uint32_t kept) {
            // The name and the description were kept one after the other; a
            // description that repeats a recent one is then kept once.
            Record record{};
            record.texts = kept;
            record.nameLength = HeldLength<uint8_t>(field[5].length);
            record.descriptionLength = HeldLength<uint16_t>(field[6].length);
            // The name's length comes from the field, since record.nameLength has only one byte to
            // hold it.
            recordtexts::ShareDescription(texts, record, field[5].length);
            AddChecked(record, field[0].number, static_cast<int16_t>(field[1].number),
                       static_cast<int16_t>(field[2].number), field[3].number,
                       static_cast<int16_t>(field[4].number));
        });
    // The callback may have added records before the read failed; cutting back to countBefore
    // drops those and keeps the ones from earlier loads.
    if (!read) {
        items.truncate(static_cast<std::size_t>(countBefore));
        count = countBefore;
        blockCount = blockCountBefore;
    }
}

bool CPlanet_List::Save(const char* fileName, std::string* reason) const
{
    // The indexes follow kPlanetLayout, as those in Load do: the system's identifier is field 3,
    // ahead of the type. A new order has to be made in all three places.
    const auto fill = [this](int32_t index, FieldValue* field) {
        const Record& record = items[Slot(index)];
        field[0].number = record.id;
        field[1].number = record.x;
        field[2].number = record.y;
        field[3].number = record.systemId;
        field[4].number = record.type;
        // A record added with an absent text writes it as an empty one.
        field[5].text = recordtexts::Name(texts, record);
        field[5].length = recordtexts::NameLength(texts, record);
        field[6].text = recordtexts::Description(texts, record);
        field[6].length = recordtexts::DescriptionLength(texts, record);
    };
    return WriteCatalogue(kPlanetLayout, fileName, count, fill, reason);
}
