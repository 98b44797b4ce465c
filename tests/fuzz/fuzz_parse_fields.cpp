// Splits arbitrary bodies into fields and checks the record against the body.

#include "web/FormatedRequest.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

// Copies the input into a body, runs ParseFields on it and traps when the record breaks the
// framing rule: a body that starts and ends with a bar is accepted, and anything else gives error
// 1 with a count of 1.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        return 0;
    VFile body;
    // Exactly size bytes, so that a read past the body is caught.
    body.data = std::make_unique<char[]>(size);
    if (size > 0)
        std::memcpy(body.data.get(), data, size);
    body.length = static_cast<int32_t>(size);

    const FormatedRequest request = ParseFields(body);
    if (request.count != request.fields.size())
        __builtin_trap();
    const bool framed = size >= 1 && data[0] == '|' && data[size - 1] == '|';
    if (framed) {
        // The opening bar is skipped, so each bar counted closes one field: "|a|b|" gives 2, and a
        // lone "|" gives 0 without an error.
        const auto bars = static_cast<std::size_t>(std::count(data + 1, data + size, '|'));
        if (request.error != 0 || request.count != bars)
            __builtin_trap();
    } else if (request.error != 1 || request.count != 1) {
        __builtin_trap();
    }
    for (std::size_t i = 0; i < request.fields.size(); ++i) {
        const std::string_view field = request.fields[i];
        // Bars are tolerated in the field of a refused body, but NUL bytes in neither kind.
        if (field.find('|') != std::string_view::npos && request.error == 0)
            __builtin_trap();
        if (field.find('\0') != std::string_view::npos)
            __builtin_trap();
    }
    return 0;
}
