#pragma once

#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"

#include <httplib.h>

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

inline constexpr char kDataServerDefaultHost[] = "127.0.0.1";
inline constexpr int kDataServerDefaultPort = 8470;

// The systems answer: "|id|name|description|x|y|" for each system, in list
// order. Line breaks (CR LF) in descriptions go out as backslash + n.
std::string SystemsAnswer(const CSystem_List& systems);
// The planets answer: "|id|x|y|systemId|type|name|description|" for each planet.
std::string PlanetsAnswer(const CPlanet_List& planets);

// plain as a single gzip member whose header carries no flags and no time
// stamp (1F 8B 08 00 00 00 00 00 ...).
std::string GzipMember(std::string_view plain);

// Whether the request's Accept-Encoding asks for gzip.
bool AcceptsGzip(const httplib::Request& request);

// The ETag of an answer: a hash of its text, quoted, with "-gzip" for the
// compressed form, since the two are different bytes.
std::string AnswerETag(std::string_view body, bool gzip);
// An HTTP date ("Thu, 17 Dec 2026 21:00:00 GMT") and back; -1 when the text is
// not one.
std::string HttpDate(std::time_t time);
std::time_t ParseHttpDate(const std::string& text);
// Whether a request with these conditions already has the answer of this ETag
// and modification time (-1: unknown): If-None-Match decides when sent, else
// If-Modified-Since.
bool RequestHasAnswer(const httplib::Request& request, const std::string& etag, std::time_t modified);

// Which version of an answer is current, told without making the answer: an
// ETag (unquoted; the server quotes it and marks the compressed form) and the
// time of its last change (-1: unknown).
struct AnswerVersion
{
    std::string tag;
    std::time_t modified = -1;
};

// Answers GET path with makeBody()'s text, as one gzip member when the request
// accepts gzip, else plain, with an ETag and, when version tells it, a
// Last-Modified; a request that names the answer it has gets "304 Not
// Modified" and no body. Without version the ETag is AnswerETag of the text.
// makeBody and version run for every request; with version, a 304 costs no
// makeBody.
void ServeAnswer(httplib::Server& server, const std::string& path, std::function<std::string()> makeBody,
                 std::function<AnswerVersion()> version = {});

// Serves the systems.dat and planets.dat of folder, read afresh for every
// request, at "/useful/systems.php" and "/useful/planets.php".
void ServeCatalogue(httplib::Server& server, const std::string& folder);
