#pragma once

#include "platform/net/Transfer.h"

#include <cstdint>
#include <memory>

// What one HTTP GET brought back.
struct HttpGetResult
{
    TransferEnd end = TransferEnd::Failed;
    // The body bytes exactly as the server sent them (a compressed body stays
    // compressed), in an allocation of capacity bytes; only a complete answer
    // keeps them.
    std::unique_ptr<char[]> body;
    int64_t size = 0;
    int64_t capacity = 0;
    // The validators of a complete or not-modified answer.
    Validators validators;
};

// Sends a GET for url, unchanged, with the agent name "ZOVM" and the extra
// header "Accept-Encoding: gzip", asking that no cache answers for the server,
// and reads the whole body within limits (at most 2 GiB, since callers count
// body bytes in 32 bits). The HTTP status is not looked at. Redirects are
// followed (http and https, at most 10). Proxies set in the environment apply.
// With validators from an earlier answer, asks only for a newer one
// ("If-None-Match", "If-Modified-Since"); a 304 then ends NotModified.
// Throws std::bad_alloc when the body does not fit in memory.
HttpGetResult HttpGet(const char* url, const TransferLimits& limits, const TransferProgress& progress = {},
                      const Validators& known = {});
