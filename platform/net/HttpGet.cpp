#include "platform/net/HttpGet.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

namespace {

constexpr long kConnectTimeoutSeconds = 10;
// Below kLowSpeedBytes a second for kLowSpeedSeconds, the server counts as gone.
constexpr long kLowSpeedBytes = 1;
constexpr long kLowSpeedSeconds = 30;
// Callers count body bytes in 32 bits.
constexpr std::size_t kMaxBodyBytes = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());

bool GlobalInit()
{
    // curl_global_init is not thread-safe; a function-local static is.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return initialised;
}

// Room reserved up front from Content-Length is capped: the header may lie.
constexpr curl_off_t kMaxReserveBytes = curl_off_t{256} << 20;
// Larger reads than curl's 16 KiB default: fewer calls for large answers.
constexpr long kReceiveBufferBytes = 256L << 10;

struct Sink
{
    CURL* easy;
    std::vector<char>* body;
    bool reserved = false;
    bool outOfMemory = false;
};

// Reserves the announced body size once, so that the body is not moved again
// and again as it grows.
void ReserveAnnouncedLength(Sink& sink)
{
    sink.reserved = true;
    curl_off_t announced = -1;
    if (curl_easy_getinfo(sink.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) != CURLE_OK ||
        announced <= 0)
        return;
    try {
        sink.body->reserve(static_cast<std::size_t>(std::min(announced, kMaxReserveBytes)));
    } catch (const std::bad_alloc&) {
        // Only a hint: the body still grows as it arrives.
    }
}

std::size_t WriteBody(char* bytes, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    // Anything beyond 2 GiB is dropped as if the connection had broken there.
    if (n > kMaxBodyBytes - sink->body->size())
        return 0;
    if (!sink->reserved)
        ReserveAnnouncedLength(*sink);
    try {
        sink->body->insert(sink->body->end(), bytes, bytes + n);
    } catch (const std::bad_alloc&) {
        // Exceptions must not cross libcurl's C frames; rethrown after the transfer.
        sink->outOfMemory = true;
        return 0;
    }
    return n;
}

struct EasyDeleter
{
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

struct ListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

HttpGetResult HttpGet(const char* url)
{
    HttpGetResult result;
    if (url == nullptr || !GlobalInit())
        return result;
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy)
        return result;

    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const char* header : {"Accept-Encoding: gzip", "Cache-Control: no-cache", "Pragma: no-cache"}) {
        curl_slist* longer = curl_slist_append(headers.get(), header);
        if (longer == nullptr)
            return result;
        static_cast<void>(headers.release());
        headers.reset(longer);
    }

    CURL* h = easy.get();
    Sink sink{h, &result.body};
    curl_easy_setopt(h, CURLOPT_URL, url);
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "ZOVM");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    // The body is handed on as sent: CURLOPT_ACCEPT_ENCODING stays unset so that
    // curl undoes no content encoding; the caller recognises gzip itself.
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    // Time-outs must not raise SIGALRM in a program with other threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);

    curl_easy_perform(h);
    if (sink.outOfMemory)
        throw std::bad_alloc();

    // Once a status line has arrived the server has answered: whatever body
    // came with it, complete or cut short, is the answer.
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    result.ok = status != 0;
    if (!result.ok)
        result.body.clear();
    return result;
}
