#include "catalogue/TextStore.h"

#include "catalogue/OutOfMemory.h"

#include <algorithm>
#include <cstring>

namespace {

// Big enough that a catalogue of hundreds of thousands of records needs only
// a few hundred blocks, small enough that a short list wastes little.
constexpr std::size_t kBlockSize = 64 * 1024;

} // namespace

const char* TextStore::Store(const char* text, std::size_t length)
{
    if (text == nullptr)
        return nullptr;
    if (length + 1 > room) {
        const std::size_t size = std::max(kBlockSize, length + 1);
        OrExitOnOutOfMemory(
            [&] { blocks.push_back(std::make_unique_for_overwrite<char[]>(size + kTextOverread)); });
        next = blocks.back().get();
        std::memset(next + size, 0, kTextOverread);
        room = size;
    }
    char* copy = next;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    next += length + 1;
    room -= length + 1;
    return copy;
}

void TextStore::Adopt(std::unique_ptr<char[]> buffer)
{
    // The block being filled stays the one Store fills: next and room point
    // into it, not at the end of the vector.
    OrExitOnOutOfMemory([&] { blocks.push_back(std::move(buffer)); });
}

void TextStore::Clear()
{
    blocks.clear();
    blocks.shrink_to_fit();
    next = nullptr;
    room = 0;
}
