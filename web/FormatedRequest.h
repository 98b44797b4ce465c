#pragma once

#include "web/VFile.h"

#include <cstdint>
#include <string>
#include <vector>

// A server answer split at its "|" characters.
struct FormatedRequest final
{
    // Number of fields; always fields.size().
    uint32_t count = 0;
    // The fields in body order. A zero byte ends a field's text, as it would
    // for any reader of a zero-terminated text, so none holds one.
    std::vector<std::string> fields;
    // 0 for a framed field list; 1 when the body was not one, and its text up
    // to the first zero byte is then the single field.
    int16_t error = 0;
};

// Splits a body framed by "|" ("|a||b c|" gives "a", "" and "b c"). Bytes
// are taken as they come: no quoting, no escapes, no character conversion.
FormatedRequest ParseFields(const VFile& body);
