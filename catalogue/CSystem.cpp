#include "catalogue/CSystem.h"

#include "catalogue/CatalogueFile.h"
#include "catalogue/OutOfMemory.h"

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
    items.shrink_to_fit();
    texts.Clear();
    count = 0;
    blockCount = 0;
}

int32_t CSystem_List::Add(int32_t id, const char* name, const char* description, int16_t x, int16_t y)
{
    AddChecked(id, name, TextLength(name), description, TextLength(description), x, y);
    return 0;
}

void CSystem_List::AddChecked(int32_t id, const char* name, std::size_t nameLength, const char* description,
                              std::size_t descriptionLength, int16_t x, int16_t y)
{
    blockCount = GrownBlockCount(count, blockCount);
    OrExitOnOutOfMemory([&] {
        items.push_back(Record{texts.Store(name, nameLength), texts.Store(description, descriptionLength),
                               CSystem::IsValidId(id) ? id : 0,
                               CSystem::IsValidCoordinate(x) ? x : int16_t{0},
                               CSystem::IsValidCoordinate(y) ? y : int16_t{0}});
    });
    ++count;
}

int32_t CSystem_List::SortByName()
{
    return 0;
}

void CSystem_List::Load(const char*) {}

bool CSystem_List::Save(const char*) const
{
    return false;
}
