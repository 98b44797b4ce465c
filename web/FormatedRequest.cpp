/*
 * Splits an answer body at its bars into fields that point into the body's own bytes, and works
 * out how much memory an answer will need. Both ParseFields overloads end in
 * FieldListBuilder::Split, which takes the body over; the one given a const body copies it first.
 * AnswerFootprint walks the body in the same way without storing anything, so a change to the
 * framing or splitting rules has to be made in both.
 */
#include "web/FormatedRequest.h"

#include "common/OutOfMemory.h"

#include <algorithm>
#include <cstring>
#include <ostream>

class FieldListBuilder final
{
public:
    static void Split(FormatedRequest& result, VFile&& body)
    {
        FieldList& list = result.fields;
        // The body moves in before its pointer is taken, since the moved-from parameter no longer
        // holds the data.
        list.bytes = std::move(body);
        const char* bytes = list.bytes.data.get();
        const int32_t length = bytes != nullptr ? std::max(list.bytes.length, 0) : 0;
        const char* end = bytes + length;

        // A lone bar is both first and last byte, so it counts as framed and gives no fields,
        // while two bars give one empty field. An empty body is unframed.
        const bool framed = length >= 1 && bytes[0] == '|' && bytes[length - 1] == '|';
        if (!framed) {
            // Even an empty body gets one span, so an answer with error 1 has a first field to
            // read.
            list.spans.push_back(Span(bytes, bytes, end));
            result.count = 1;
            result.error = 1;
            return;
        }

        // The last byte is a bar, so the bars after the first are as many as the fields: "|a||b
        // c|" has three of each.
        list.spans.reserve(static_cast<std::size_t>(std::count(bytes + 1, end, '|')));
        const char* field = bytes + 1;
        while (field < end) {
            const void* bar = std::memchr(field, '|', static_cast<std::size_t>(end - field));
            const char* fieldEnd = bar != nullptr ? static_cast<const char*>(bar) : end;
            list.spans.push_back(Span(bytes, field, fieldEnd));
            // Goes on from the bar, not from the span's end, so a field cut at a zero byte does
            // not shift the next one.
            field = fieldEnd + 1;
        }
        result.count = static_cast<uint32_t>(list.spans.size());
    }

private:
    static FieldList::Span Span(const char* bytes, const char* begin, const char* end)
    {
        const auto offset = static_cast<uint32_t>(begin - bytes);
        // Returns before memchr, which must not be given the null pointer of a missing body.
        if (begin == end)
            return {offset, 0};
        const char* zero =
            static_cast<const char*>(std::memchr(begin, '\0', static_cast<std::size_t>(end - begin)));
        return {offset, static_cast<uint32_t>((zero != nullptr ? zero : end) - begin)};
    }
};

bool operator==(const FieldList& fields, const std::vector<std::string>& texts)
{
    if (fields.size() != texts.size())
        return false;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (fields[i] != texts[i])
            return false;
    }
    return true;
}

void PrintTo(const FieldList& fields, std::ostream* out)
{
    *out << '{';
    // Two fields print as { "a", "b" } and an empty list as { }.
    for (std::size_t i = 0; i < fields.size(); ++i)
        *out << (i == 0 ? " \"" : ", \"") << fields[i] << '"';
    *out << " }";
}

FormatedRequest ParseFields(VFile&& body)
{
    return ExitOnOutOfMemory<OutOfMemoryExit::Web>([&] {
        FormatedRequest result;
        FieldListBuilder::Split(result, std::move(body));
        return result;
    });
}

FormatedRequest ParseFields(const VFile& body)
{
    return ExitOnOutOfMemory<OutOfMemoryExit::Web>([&] {
        VFile copy;
        const int32_t length = body.data != nullptr ? std::max(body.length, 0) : 0;
        // With nothing to copy, the copy stays without data, and Split treats it as an empty body.
        if (length > 0) {
            copy.data = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(length));
            std::memcpy(copy.data.get(), body.data.get(), static_cast<std::size_t>(length));
            copy.length = length;
        }
        FormatedRequest result;
        FieldListBuilder::Split(result, std::move(copy));
        return result;
    });
}

int64_t AnswerFootprint(const VFile& body, const RecordShape& records, int64_t limit)
{
    const char* bytes = body.data.get();
    const int32_t length = bytes != nullptr ? std::max(body.length, 0) : 0;
    // The size of a span, which is two 32-bit numbers.
    constexpr auto kSpanBytes = static_cast<int64_t>(sizeof(uint32_t) * 2);
    int64_t total = length;
    const bool framed = length >= 1 && bytes[0] == '|' && bytes[length - 1] == '|';
    if (!framed)
        return total + kSpanBytes;

    // The same walk as the split, adding up as it goes.
    const char* end = bytes + length;
    const char* field = bytes + 1;
    std::size_t inRecord = 0;
    while (field < end && total <= limit) {
        const void* bar = std::memchr(field, '|', static_cast<std::size_t>(end - field));
        const char* fieldEnd = bar != nullptr ? static_cast<const char*>(bar) : end;
        total += kSpanBytes;
        if (records.fields != 0) {
            for (const RecordShape::Text& text : records.texts) {
                // A longest length of 0 marks an unused text slot; without this test its default
                // position 0 would match each record's first field.
                if (text.maxLength != 0 && inRecord == text.field)
                    total += static_cast<int64_t>(
                                 std::min(static_cast<std::size_t>(fieldEnd - field), text.maxLength)) +
                             1;
            }
            // The record's own bytes are added at its last field. With five fields, 40 record
            // bytes and texts in fields 1 and 2, "|1|ab|c|2|3|" comes to 12 + 40 for spans + 3 + 2
            // for texts + 40 = 97.
            if (++inRecord == records.fields) {
                inRecord = 0;
                total += static_cast<int64_t>(records.recordBytes);
            }
        }
        field = fieldEnd + 1;
    }
    return total;
}
