#include "catalogue/CPlanet.h"

#include "catalogue/CatalogueFile.h"
#include "catalogue/OutOfMemory.h"

namespace {

// The fields of a planets.dat record, in file order.
constexpr FieldLayout<FieldKind::Number32, FieldKind::Number16, FieldKind::Number16, FieldKind::Number32,
                      FieldKind::Number16, FieldKind::Name, FieldKind::Description>
    kPlanetLayout;

} // namespace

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
    name = CopyText(value);
    return 0;
}

int32_t CPlanet::SetDescription(const char* value)
{
    description = CopyText(value);
    return 0;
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
    const std::size_t nameLength = TextLength(name);
    const std::size_t descriptionLength = TextLength(description);
    AddOwned(id, texts.Store(name, nameLength), nameLength, texts.Store(description, descriptionLength),
             descriptionLength, x, y, systemId, type);
    return 0;
}

inline void CPlanet_List::AddOwned(int32_t id, const char* name, std::size_t nameLength,
                                   const char* description, std::size_t descriptionLength, int16_t x,
                                   int16_t y, int32_t systemId, int16_t type)
{
    blockCount = GrownBlockCount(count, blockCount);
    items.push_back(Record{name, description, HeldLength(nameLength), HeldLength(descriptionLength),
                           CPlanet::IsValidId(id) ? id : 0, CPlanet::IsValidId(systemId) ? systemId : 0,
                           CPlanet::IsValidPosition(x) ? x : int16_t{0},
                           CPlanet::IsValidPosition(y) ? y : int16_t{0}, type});
    ++count;
}

void CPlanet_List::Load(const char* fileName)
{
    ReadCatalogue(kPlanetLayout, fileName, texts, [this](const FieldValue* field) {
        AddOwned(field[0].number, field[5].text, field[5].length, field[6].text, field[6].length,
                 static_cast<int16_t>(field[1].number), static_cast<int16_t>(field[2].number),
                 field[3].number, static_cast<int16_t>(field[4].number));
    });
}

bool CPlanet_List::Save(const char* fileName, std::string* reason) const
{
    const auto fill = [this](int32_t index, FieldValue* field) {
        const Record& record = items[Slot(index)];
        field[0].number = record.id;
        field[1].number = record.x;
        field[2].number = record.y;
        field[3].number = record.systemId;
        field[4].number = record.type;
        // A record added with an absent text writes it as an empty one.
        field[5].text = record.name;
        field[5].length = FullLength(record.name, record.nameLength);
        field[6].text = record.description;
        field[6].length = FullLength(record.description, record.descriptionLength);
    };
    return WriteCatalogue(kPlanetLayout, fileName, count, fill, reason);
}
