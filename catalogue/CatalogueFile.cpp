#include "catalogue/CatalogueFile.h"

#include "catalogue/OutOfMemory.h"

std::unique_ptr<char[]> CopyText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const std::size_t length = std::strlen(text);
    auto copy = OrExitOnOutOfMemory([&] { return std::make_unique_for_overwrite<char[]>(length + 1); });
    std::memcpy(copy.get(), text, length + 1);
    return copy;
}
