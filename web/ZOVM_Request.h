#pragma once

#include "web/FormatedRequest.h"
#include "web/VFile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Answers larger than this, once decoded, are refused.
inline constexpr int64_t kDefaultMaxAnswerBytes = int64_t{256} << 20;

// Limits and hooks of one fetch.
struct FetchOptions
{
    // The largest answer accepted, as sent and once decoded.
    int64_t maxAnswerBytes = kDefaultMaxAnswerBytes;
    int32_t connectSeconds = 10;
    // Below 1 byte a second for this long, the server counts as gone.
    int32_t lowSpeedSeconds = 30;
    // Called several times a second with the bytes received so far and the
    // announced total (-1 when unknown); false cancels the fetch at once.
    std::function<bool(int64_t received, int64_t total)> progress;
    // What FetchFields makes of the answer: its field table and these
    // records count against maxAnswerBytes with the answer itself, so that
    // the limit bounds the memory an answer costs, not only its size.
    RecordShape records;
};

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
    // comes back as an error record holding "Communication Error!"; a refused,
    // unreadable or cancelled one says so in its state. An answer whose
    // fields and records (options.records) would take more memory than
    // options.maxAnswerBytes, itself included, is refused as too large.
    FormatedRequest FetchFields() const;

    std::optional<std::string> url;
    // Query pairs: values[i] belongs to names[i]; count pairs are appended,
    // byte for byte, as "?name=value&...".
    std::vector<std::string> names;
    std::vector<std::string> values;
    int32_t count = 0;
    FetchOptions options;

private:
    std::string Address() const;
};

// The text a failed fetch gives as its body, counted with its zero byte.
inline constexpr char kCommunicationError[] = "Communication Error!";

// GETs url and returns its body. A body that starts with the eight bytes
// 1F 8B 08 00 00 00 00 00 (gzip, no flags, no time stamp) is decoded; any
// other comes back as sent. When no whole answer came the body is
// "Communication Error!" with its zero byte, length 21.
VFile FetchUrl(const char* url);
// The same within options' limits; state tells how the answer came back (the
// body is empty when it is refused or cancelled) and receivedBytes how many
// bytes the server sent. FetchUrl(url) alone takes answers up to 2 GiB.
VFile FetchUrl(const char* url, const FetchOptions& options, AnswerState& state, int64_t& receivedBytes);
