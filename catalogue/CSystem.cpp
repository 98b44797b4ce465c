#include "catalogue/CSystem.h"

#include "catalogue/CatalogueFile.h"
#include "catalogue/NameOrder.h"
#include "catalogue/OutOfMemory.h"

namespace {

// The fields of a systems.dat record, in file order.
constexpr FieldLayout<FieldKind::Number32, FieldKind::Number16, FieldKind::Number16, FieldKind::Name,
                      FieldKind::Description>
    kSystemLayout;

} // namespace

CSystem::CSystem(int32_t id_, const char* name_, const char* description_, int16_t x_, int16_t y_)
{
    SetId(id_);
    SetName(name_);
    SetDescription(description_);
    SetX(x_);
    SetY(y_);
}

int32_t CSystem::SetId(int32_t value)
{
    if (!IsValidId(value))
        return 1;
    id = value;
    return 0;
}

int32_t CSystem::SetX(int16_t value)
{
    if (!IsValidCoordinate(value))
        return 1;
    x = value;
    return 0;
}

int32_t CSystem::SetY(int16_t value)
{
    if (!IsValidCoordinate(value))
        return 1;
    y = value;
    return 0;
}

int32_t CSystem::SetName(const char* value)
{
    name = CopyText(value);
    return 0;
}

int32_t CSystem::SetDescription(const char* value)
{
    description = CopyText(value);
    return 0;
}

void CSystem_List::Clear()
{
    items.clear();
    texts.Clear();
    count = 0;
    blockCount = 0;
}

int32_t CSystem_List::Add(int32_t id, const char* name, const char* description, int16_t x, int16_t y)
{
    const std::size_t nameLength = TextLength(name);
    const std::size_t descriptionLength = TextLength(description);
    AddOwned(id, texts.Store(name, nameLength), nameLength, texts.Store(description, descriptionLength),
             descriptionLength, x, y);
    return 0;
}

inline void CSystem_List::AddOwned(int32_t id, const char* name, std::size_t nameLength,
                                   const char* description, std::size_t descriptionLength, int16_t x,
                                   int16_t y)
{
    blockCount = GrownBlockCount(count, blockCount);
    items.push_back(Record{name, description, HeldLength(nameLength), HeldLength(descriptionLength),
                           CSystem::IsValidId(id) ? id : 0, CSystem::IsValidCoordinate(x) ? x : int16_t{0},
                           CSystem::IsValidCoordinate(y) ? y : int16_t{0}});
    ++count;
}

int32_t CSystem_List::SortByName()
{
    SortLikeSelectionSort(items, [](const Record& record) { return record.name; });
    return 0;
}

void CSystem_List::Load(const char* fileName)
{
    ReadCatalogue(kSystemLayout, fileName, texts, [this](const FieldValue* field) {
        AddOwned(field[0].number, field[3].text, field[3].length, field[4].text, field[4].length,
                 static_cast<int16_t>(field[1].number), static_cast<int16_t>(field[2].number));
    });
}

bool CSystem_List::Save(const char* fileName, std::string* reason) const
{
    const auto fill = [this](int32_t index, FieldValue* field) {
        const Record& record = items[Slot(index)];
        field[0].number = record.id;
        field[1].number = record.x;
        field[2].number = record.y;
        // A record added with an absent text writes it as an empty one.
        field[3].text = record.name;
        field[3].length = FullLength(record.name, record.nameLength);
        field[4].text = record.description;
        field[4].length = FullLength(record.description, record.descriptionLength);
    };
    return WriteCatalogue(kSystemLayout, fileName, count, fill, reason);
}
