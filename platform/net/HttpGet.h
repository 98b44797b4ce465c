#pragma once

#include <vector>

// What one HTTP GET brought back.
struct HttpGetResult
{
    // False when no answer came at all: the name did not resolve, the
    // connection was refused or timed out, the address could not be used.
    bool ok = false;
    // The body bytes exactly as the server sent them: a compressed body stays
    // compressed. When the connection broke off, the bytes received until then.
    std::vector<char> body;
};

// Sends a GET for url, unchanged, with the agent name "ZOVM" and the extra
// header "Accept-Encoding: gzip", asking that no cache answers for the server,
// and reads the whole body. The HTTP status is not looked at. Proxies set in
// the environment apply. A server that does not connect within 10 s, or that
// sends less than 1 byte a second for 30 s, ends the request, so a dead server
// cannot hold the caller for minutes. Throws std::bad_alloc when the body does
// not fit in memory.
HttpGetResult HttpGet(const char* url);
