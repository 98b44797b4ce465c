#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// How one HTTP GET may run.
struct HttpGetOptions
{
    // A server that does not connect within this time fails the request.
    int32_t connectSeconds = 10;
    // Below 1 byte a second for this long, the server counts as gone.
    int32_t lowSpeedSeconds = 30;
    // A body (as sent, before any decoding) longer than this is refused as
    // soon as its announced length or its received bytes pass it.
    int64_t maxBodyBytes = INT32_MAX;
    // Called several times a second while the request runs, with the body
    // bytes received so far and the announced total (-1 when unknown).
    // Returning false ends the transfer at once.
    std::function<bool(int64_t received, int64_t total)> progress;
};

// How one HTTP GET ended.
enum class HttpGetEnd
{
    Complete,  // a whole answer arrived
    Failed,    // no answer, or one cut short: refused, unreachable, timed out,
               // broken off, fewer bytes than announced, a redirect that led nowhere
    Cancelled, // progress asked to stop
    TooLarge,  // the body passed maxBodyBytes
};

// What one HTTP GET brought back.
struct HttpGetResult
{
    HttpGetEnd end = HttpGetEnd::Failed;
    // The body bytes exactly as the server sent them (a compressed body stays
    // compressed), in an allocation of capacity bytes; only a complete answer
    // keeps them.
    std::unique_ptr<char[]> body;
    int64_t size = 0;
    int64_t capacity = 0;
};

// Sends a GET for url, unchanged, with the agent name "ZOVM" and the extra
// header "Accept-Encoding: gzip", asking that no cache answers for the server,
// and reads the whole body. The HTTP status is not looked at. Redirects are
// followed (http and https, at most 10). Proxies set in the environment apply.
// Throws std::bad_alloc when the body does not fit in memory.
HttpGetResult HttpGet(const char* url, const HttpGetOptions& options = {});
