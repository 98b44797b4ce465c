#include "catalogue/CSystem.h"

#include "catalogue/CatalogueFile.h"
#include "catalogue/NameOrder.h"
#include "common/OutOfMemory.h"

#include <utility>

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

void CSystem_List::Swap(CSystem_List& other) noexcept
{
    std::swap(blockCount, other.blockCount);
    std::swap(count, other.count);
    items.swap(other.items);
    texts.Swap(other.texts);
    std::swap(inNameOrder, other.inNameOrder);
}

void CSystem_List::Clear()
{
    items.clear();
    texts.Clear();
    count = 0;
    blockCount = 0;
    inNameOrder = false;
}

int32_t CSystem_List::Add(int32_t id, const char* name, const char* description, int16_t x, int16_t y)
{
    Record record{};
    recordtexts::Store(texts, record, name, TextLength(name), description, TextLength(description));
    AddChecked(record, id, x, y);
    return 0;
}

inline void CSystem_List::AddChecked(Record record, int32_t id, int16_t x, int16_t y)
{
    blockCount = GrownBlockCount(count, blockCount);
    record.id = CSystem::IsValidId(id) ? id : 0;
    record.x = CSystem::IsValidCoordinate(x) ? x : int16_t{0};
    record.y = CSystem::IsValidCoordinate(y) ? y : int16_t{0};
    items.push_back(record);
    ++count;
    inNameOrder = false;
}

int32_t CSystem_List::SortByName()
{
    if (inNameOrder)
        return 0;
    SortLikeSelectionSort(items, [this](const Record& record) { return recordtexts::Name(texts, record); });
    inNameOrder = true;
    return 0;
}

void CSystem_List::Load(const char* fileName)
{
    const int32_t countBefore = count;
    const int32_t blockCountBefore = blockCount;
    const bool read =
        ReadCatalogue(kSystemLayout, fileName, texts, [this](const FieldValue* field, uint32_t kept) {
            // The name and the description were kept one after the other.
            Record record{};
            record.texts = kept;
            record.nameLength = HeldLength<uint8_t>(field[3].length);
            record.descriptionLength = HeldLength<uint16_t>(field[4].length);
            AddChecked(record, field[0].number, static_cast<int16_t>(field[1].number),
                       static_cast<int16_t>(field[2].number));
        });
    if (!read) {
        items.truncate(static_cast<std::size_t>(countBefore));
        count = countBefore;
        blockCount = blockCountBefore;
    }
}

bool CSystem_List::Save(const char* fileName, std::string* reason) const
{
    const auto fill = [this](int32_t index, FieldValue* field) {
        const Record& record = items[Slot(index)];
        field[0].number = record.id;
        field[1].number = record.x;
        field[2].number = record.y;
        // A record added with an absent text writes it as an empty one.
        field[3].text = recordtexts::Name(texts, record);
        field[3].length = recordtexts::NameLength(texts, record);
        field[4].text = recordtexts::Description(texts, record);
        field[4].length = recordtexts::DescriptionLength(texts, record);
    };
    return WriteCatalogue(kSystemLayout, fileName, count, fill, reason);
}
