#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Answers larger than this, once decoded, are refused.
inline constexpr int64_t kDefaultMaxAnswerBytes = int64_t{256} << 20;

// The limits one transfer runs within. Every layer above the HTTP GET takes
// them as they are and hands them down.
struct TransferLimits
{
    // The largest answer accepted, as sent and, where the layer above decodes
    // it, once decoded. A body passing it is refused as soon as its announced
    // length or its received bytes do.
    int64_t maxAnswerBytes = kDefaultMaxAnswerBytes;
    // A server that does not connect within this time fails the request.
    int32_t connectSeconds = 10;
    // Below 1 byte a second for this long, the server counts as gone.
    int32_t lowSpeedSeconds = 30;
};

// Called several times a second while a transfer runs, with the body bytes
// received so far and the announced total (-1 when unknown). Returning false
// ends the transfer at once.
using TransferProgress = std::function<bool(int64_t received, int64_t total)>;

// How a transfer ended. The layers above add the ends only they can tell
// after these, keeping these values.
enum class TransferEnd : uint8_t
{
    Complete,  // a whole answer arrived
    Failed,    // no answer, or one cut short: refused, unreachable, timed out,
               // broken off, fewer bytes than announced, a redirect that led nowhere
    Cancelled, // progress asked to stop
    TooLarge,  // the body passed maxAnswerBytes
    // The server answered 304: what the validators sent name is still its
    // answer. Only a request that sent validators can end so.
    NotModified,
};

// What tells one version of an answer from another: the server's ETag and
// Last-Modified, as sent; empty when it sent none.
struct Validators
{
    std::string etag;
    std::string lastModified;

    bool Empty() const { return etag.empty() && lastModified.empty(); }
};
