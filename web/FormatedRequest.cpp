#include "web/FormatedRequest.h"

#include "web/OutOfMemory.h"

#include <algorithm>
#include <cstring>

namespace {

std::string FieldText(const char* begin, const char* end)
{
    if (begin == end)
        return std::string();
    const char* zero =
        static_cast<const char*>(std::memchr(begin, '\0', static_cast<std::size_t>(end - begin)));
    return std::string(begin, zero != nullptr ? zero : end);
}

} // namespace

FormatedRequest ParseFields(const VFile& body)
{
    return WebOrExitOnOutOfMemory([&] {
        FormatedRequest result;
        const char* bytes = body.data.get();
        const int32_t length = bytes != nullptr ? std::max(body.length, 0) : 0;
        const char* end = bytes + length;

        const bool framed = length >= 1 && bytes[0] == '|' && bytes[length - 1] == '|';
        if (!framed) {
            result.fields.push_back(FieldText(bytes, end));
            result.count = 1;
            result.error = 1;
            return result;
        }

        result.fields.reserve(static_cast<std::size_t>(std::count(bytes + 1, end, '|')));
        const char* field = bytes + 1;
        while (field < end) {
            const void* bar = std::memchr(field, '|', static_cast<std::size_t>(end - field));
            const char* fieldEnd = bar != nullptr ? static_cast<const char*>(bar) : end;
            result.fields.push_back(FieldText(field, fieldEnd));
            field = fieldEnd + 1;
        }
        result.count = static_cast<uint32_t>(result.fields.size());
        return result;
    });
}
