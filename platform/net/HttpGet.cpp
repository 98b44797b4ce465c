#include "platform/net/HttpGet.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr long kLowSpeedBytes = 1;
// How often a running transfer looks up from the network to report progress
// and to hear a Cancel.
constexpr int kPollMilliseconds = 40;
// Callers count body bytes in 32 bits.
constexpr int64_t kMaxBodyBytes = std::numeric_limits<int32_t>::max();
constexpr int64_t kFirstCapacity = 64 * 1024;
// Larger reads than curl's 16 KiB default: fewer calls for large answers.
constexpr long kReceiveBufferBytes = 256L << 10;

bool GlobalInit()
{
    // curl_global_init is not thread-safe; a function-local static is.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return initialised;
}

struct Sink
{
    CURL* easy;
    HttpGetResult* result;
    int64_t limit;
    bool started = false;
    bool tooLarge = false;
    bool outOfMemory = false;
};

int64_t AnnouncedLength(CURL* easy)
{
    curl_off_t announced = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) != CURLE_OK)
        return -1;
    return announced;
}

// Moves the body into an allocation of at least needed bytes. The announced
// length sizes it once; without one it grows by half, so that the spare room
// stays small next to the body.
bool Grow(HttpGetResult& result, int64_t needed, int64_t wanted)
{
    const int64_t capacity = std::max(needed, wanted);
    std::unique_ptr<char[]> larger(new (std::nothrow) char[static_cast<std::size_t>(capacity)]);
    if (!larger)
        return false;
    if (result.size > 0)
        std::memcpy(larger.get(), result.body.get(), static_cast<std::size_t>(result.size));
    result.body = std::move(larger);
    result.capacity = capacity;
    return true;
}

std::size_t WriteBody(char* bytes, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    HttpGetResult& result = *sink->result;
    const auto n = static_cast<int64_t>(size * count);
    int64_t wanted = 0;
    if (!sink->started) {
        sink->started = true;
        const int64_t announced = AnnouncedLength(sink->easy);
        if (announced > sink->limit) {
            sink->tooLarge = true;
            return 0;
        }
        wanted = announced > 0 ? announced : kFirstCapacity;
    }
    if (n > sink->limit - result.size) {
        sink->tooLarge = true;
        return 0;
    }
    if (result.size + n > result.capacity) {
        if (wanted == 0)
            wanted = std::min(result.capacity + result.capacity / 2, sink->limit);
        if (!Grow(result, result.size + n, wanted)) {
            // Exceptions must not cross libcurl's C frames; thrown after the transfer.
            sink->outOfMemory = true;
            return 0;
        }
    }
    std::memcpy(result.body.get() + result.size, bytes, static_cast<std::size_t>(n));
    result.size += n;
    return static_cast<std::size_t>(n);
}

constexpr long kNotModified = 304;

// A header of the last answer (after any redirect), or empty.
std::string HeaderValue(CURL* easy, const char* name)
{
    curl_header* header = nullptr;
    if (curl_easy_header(easy, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK || header == nullptr)
        return {};
    return header->value;
}

struct EasyDeleter
{
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

struct MultiDeleter
{
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

struct ListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Runs the transfer, looking up every few milliseconds so that the caller
// can show progress and cancel. The transfer's own result, or nothing when
// it was stopped from here.
std::optional<CURLcode> Run(CURL* easy, const Sink& sink, const TransferProgress& progress, bool& cancelled)
{
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK)
        return CURLE_FAILED_INIT;
    std::optional<CURLcode> code;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            while (const CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
                if (message->msg == CURLMSG_DONE)
                    code = message->data.result;
            }
            if (!code)
                code = CURLE_FAILED_INIT;
            break;
        }
        if (sink.tooLarge || sink.outOfMemory)
            break;
        if (progress && !progress(sink.result->size, AnnouncedLength(easy))) {
            cancelled = true;
            break;
        }
        curl_multi_poll(multi.get(), nullptr, 0, kPollMilliseconds, nullptr);
    }
    curl_multi_remove_handle(multi.get(), easy);
    return code;
}

} // namespace

HttpGetResult HttpGet(const char* url, const TransferLimits& limits, const TransferProgress& progress,
                      const Validators& known)
{
    HttpGetResult result;
    if (url == nullptr || !GlobalInit())
        return result;
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy)
        return result;

    std::vector<std::string> lines = {"Accept-Encoding: gzip", "Cache-Control: no-cache", "Pragma: no-cache"};
    if (!known.etag.empty())
        lines.push_back("If-None-Match: " + known.etag);
    if (!known.lastModified.empty())
        lines.push_back("If-Modified-Since: " + known.lastModified);
    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const std::string& header : lines) {
        curl_slist* longer = curl_slist_append(headers.get(), header.c_str());
        if (longer == nullptr)
            return result;
        static_cast<void>(headers.release());
        headers.reset(longer);
    }

    CURL* h = easy.get();
    Sink sink{h, &result, std::clamp<int64_t>(limits.maxAnswerBytes, 0, kMaxBodyBytes)};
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
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connectSeconds));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.lowSpeedSeconds));
    // Time-outs must not raise SIGALRM in a program with other threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);

    bool cancelled = false;
    const std::optional<CURLcode> code = Run(h, sink, progress, cancelled);
    if (sink.outOfMemory)
        throw std::bad_alloc();

    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (cancelled)
        result.end = TransferEnd::Cancelled;
    else if (sink.tooLarge)
        result.end = TransferEnd::TooLarge;
    // Only an answer that arrived whole counts: a body cut short could still
    // look like a usable catalogue.
    else if (code == CURLE_OK && status == kNotModified && !known.Empty())
        result.end = TransferEnd::NotModified;
    else if (code == CURLE_OK && status != 0)
        result.end = TransferEnd::Complete;
    else
        result.end = TransferEnd::Failed;
    if (result.end == TransferEnd::Complete || result.end == TransferEnd::NotModified)
        result.validators = Validators{HeaderValue(h, "ETag"), HeaderValue(h, "Last-Modified")};
    if (result.end != TransferEnd::Complete) {
        result.body.reset();
        result.size = 0;
        result.capacity = 0;
    }
    return result;
}
