// Feeds arbitrary bytes to the in-memory gzip decoder, both as they are and
// behind the plain gzip header that makes a fetched body go to the decoder.

#include "web/Gzip.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace {

void Decode(const uint8_t* prefix, std::size_t prefixSize, const uint8_t* data, std::size_t size)
{
    const std::size_t total = prefixSize + size;
    auto input = std::make_unique<char[]>(total + 1);
    if (prefixSize > 0)
        std::memcpy(input.get(), prefix, prefixSize);
    if (size > 0)
        std::memcpy(input.get() + prefixSize, data, size);
    int32_t length = -1;
    const auto output = GunzipBuffer(std::move(input), static_cast<int32_t>(total), length);
    if (length < 0 || (length > 0 && output == nullptr))
        __builtin_trap();
    // Touch every output byte so that a length past the buffer shows up.
    volatile char sink = 0;
    for (int32_t i = 0; i < length; ++i)
        sink = static_cast<char>(sink ^ output[static_cast<std::size_t>(i)]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 2))
        return 0;
    static const uint8_t kHeader[10] = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03};
    Decode(nullptr, 0, data, size);
    Decode(kHeader, sizeof kHeader, data, size);
    return 0;
}
