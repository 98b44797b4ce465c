#pragma once

#include "web/FormatedRequest.h"
#include "web/VFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One request to the data server.
class ZOVM_Request final
{
public:
    ZOVM_Request() = default;

    // Replaces the address with a copy of text (none for a null text).
    void SetUrl(const char* text);
    // Fetches the address, with the query pairs appended when there are any.
    VFile Fetch() const;
    // Fetches and splits the answer into fields. Never fails: a failed fetch
    // comes back as an error record holding "Communication Error!".
    FormatedRequest FetchFields() const;

    std::optional<std::string> url;
    // Query pairs: values[i] belongs to names[i]; count pairs are appended,
    // byte for byte, as "?name=value&...".
    std::vector<std::string> names;
    std::vector<std::string> values;
    int32_t count = 0;
};

// The text a failed fetch gives as its body, counted with its zero byte.
inline constexpr char kCommunicationError[] = "Communication Error!";

// GETs url and returns its body. A body that starts with the eight bytes
// 1F 8B 08 00 00 00 00 00 (gzip, no flags, no time stamp) is decoded; any
// other comes back as sent. When no answer came at all the body is
// "Communication Error!" with its zero byte, length 21.
VFile FetchUrl(const char* url);
