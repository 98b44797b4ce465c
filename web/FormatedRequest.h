#pragma once

#include "platform/net/Transfer.h"
#include "web/AnswerState.h"
#include "web/VFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <array>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

// The fields of an answer as views into the answer's own bytes: eight bytes
// a field instead of a heap text each, so that a large answer is split in
// little more memory than it holds itself.
class FieldList final
{
public:
    std::size_t size() const { return spans.size(); }
    bool empty() const { return spans.empty(); }
    // Valid while the list lives. A zero byte ends a field's text, as it
    // would for any reader of a zero-terminated text, so none holds one.
    std::string_view operator[](std::size_t i) const
    {
        return {bytes.data.get() + spans[i].offset, spans[i].length};
    }

    // The length of the body the fields lie in.
    std::size_t BodyLength() const { return static_cast<std::size_t>(std::max(bytes.length, 0)); }

    // A list equals the texts it holds, in their order.
    friend bool operator==(const FieldList& fields, const std::vector<std::string>& texts);
    // How test frameworks print a list: its texts, quoted.
    friend void PrintTo(const FieldList& fields, std::ostream* out);

private:
    friend class FieldListBuilder;

    struct Span
    {
        uint32_t offset;
        uint32_t length;
    };

    VFile bytes;
    std::vector<Span> spans;
};

// A server answer split at its "|" characters.
struct FormatedRequest final
{
    // Number of fields; always fields.size().
    uint32_t count = 0;
    // The fields in body order.
    FieldList fields;
    // 0 for a framed field list; 1 when the body was not one, and its text up
    // to the first zero byte is then the single field.
    int16_t error = 0;
    // Set by a fetch; a record that is not Whole holds nothing to use.
    AnswerState state = AnswerState::Whole;
    // The bytes that came from the server, before any decoding.
    int64_t receivedBytes = 0;
    // What the server sent to tell this answer from later ones.
    Validators validators;
};

// Splits a body framed by "|" ("|a||b c|" gives "a", "" and "b c"). Bytes
// are taken as they come: no quoting, no escapes, no character conversion.
// The body stays with the caller; the record keeps a copy.
FormatedRequest ParseFields(const VFile& body);
// The same, keeping the body itself instead of a copy.
FormatedRequest ParseFields(VFile&& body);

// The records a catalogue makes of an answer, as far as their memory goes:
// one for every `fields` fields, each taking recordBytes, with the texts of
// two of its fields copied out, each cut to its longest length and ended by a
// zero byte.
struct RecordShape
{
    std::size_t fields = 0; // 0: the answer makes no records
    std::size_t recordBytes = 0;
    struct Text
    {
        std::size_t field = 0;
        std::size_t maxLength = 0;
    };
    std::array<Text, 2> texts{};
};

// The memory an answer body takes once split into fields and made into
// records of the given shape, the body itself included. Counting stops as
// soon as the total passes limit, with a figure above it.
int64_t AnswerFootprint(const VFile& body, const RecordShape& records, int64_t limit);
