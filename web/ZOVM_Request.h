#pragma once

#include "platform/net/Transfer.h"
#include "web/AnswerState.h"
#include "web/FormatedRequest.h"
#include "web/VFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The limits of one fetch (maxAnswerBytes counts the answer as sent and once
// decoded), and its hooks.
struct FetchOptions : TransferLimits
{
    // False cancels the fetch at once.
    TransferProgress progress;
    // What FetchFields makes of the answer: its field table and these
    // records count against maxAnswerBytes with the answer itself, so that
    // the limit bounds the memory an answer costs, not only its size.
    RecordShape records;
    // The validators of the answer the caller already has, if any.
    Validators known;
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

// GETs url within options' limits and returns its body. A body that starts
// with the eight bytes 1F 8B 08 00 00 00 00 00 (gzip, no flags, no time stamp)
// is decoded; any other comes back as sent. When no whole answer came the body
// is "Communication Error!" with its zero byte, length 21. state tells how the
// answer came back (the body is empty when it is refused or cancelled) and
// receivedBytes how many bytes the server sent.
// validators, when given, receives the answer's validators.
VFile FetchUrl(const char* url, const FetchOptions& options, AnswerState& state, int64_t& receivedBytes,
               Validators* validators = nullptr);
// The same within the program's default limits, for a caller that needs only
// the body.
VFile FetchUrl(const char* url);
