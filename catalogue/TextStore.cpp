#include "catalogue/TextStore.h"

#include "catalogue/HugePages.h"
#include "catalogue/OutOfMemory.h"

#include <algorithm>
#include <cstring>

namespace {

// Big enough that texts added one by one need few blocks, small enough that
// a short list wastes little.
constexpr std::size_t kBlockSize = 64 * 1024;

} // namespace

const char* TextStore::Store(const char* text, std::size_t length)
{
    if (text == nullptr)
        return nullptr;
    char* const copy = Take(length + 1);
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

void TextStore::StartBlock(std::size_t size)
{
    size = std::max(kBlockSize, size);
    OrExitOnOutOfMemory(
        [&] { blocks.push_back(std::make_unique_for_overwrite<char[]>(size + kTextOverread)); });
    next = blocks.back().get();
    // A big block is filled at once while a catalogue loads; see HugePages.h.
    AdviseHugePages(next, size);
    std::memset(next + size, 0, kTextOverread);
    room = size;
}

void TextStore::Clear()
{
    blocks.clear();
    blocks.shrink_to_fit();
    next = nullptr;
    room = 0;
}
