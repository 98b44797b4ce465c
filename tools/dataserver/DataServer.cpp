/*
 * Serves star system and planet lists over HTTP as bar-separated text. ServeCatalogue registers
 * two paths, each with one function that loads the saved list and writes its text and another that
 * gives the file's version. For each request ServeAnswer settles the encoding first, since the
 * ETag depends on it, then compares the tag or date with what the client holds, and sends either
 * status 304 or the body. The gzip form is built by hand around a raw deflate stream.
 */
#include "tools/dataserver/DataServer.h"

#include "common/IntToDecimal.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstdint>
#include <ctime>
#include <stdexcept>

namespace {

// A null text still writes its bar. Without it the fields after it would move up by one.
void AppendField(std::string& answer, const char* text)
{
    if (text != nullptr)
        answer += text;
    answer += '|';
}

void AppendField(std::string& answer, int32_t value)
{
    answer += DecimalText(value);
    answer += '|';
}

// The server writes a line break in a description as the two characters \ n.
void AppendDescription(std::string& answer, const char* text)
{
    // A null text gives an empty field. Only the pair \r\n is replaced, and a lone \r or \n is
    // copied as it is. Looking at p[1] stays within the text, since at worst it is the closing
    // zero byte.
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        if (p[0] == '\r' && p[1] == '\n') {
            answer += "\\n";
            ++p;
        } else {
            answer += *p;
        }
    }
    answer += '|';
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // The cast is needed because tolower is undefined for negative values, which bytes above 0x7F
    // can be where char is signed.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The result points into the caller's text and is valid only as long as that text.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A file's version as its size and the time it was last written, to the
// nanosecond: a new save changes one of them.
AnswerVersion FileVersion(const std::string& file)
{
    struct stat info = {};
    // A file that cannot be found gets a fixed tag and a negative time, which ServeAnswer and
    // RequestHasAnswer take to mean that there is no date.
    if (::stat(file.c_str(), &info) != 0)
        return AnswerVersion{"none", -1};
    const auto nanoseconds = static_cast<uint64_t>(info.st_mtim.tv_sec) * 1000000000u +
                             static_cast<uint64_t>(info.st_mtim.tv_nsec);
    char tag[64];
    std::snprintf(tag, sizeof tag, "%llx-%llx", static_cast<unsigned long long>(nanoseconds),
                  static_cast<unsigned long long>(info.st_size));
    // The date holds whole seconds, so two saves within one second share it and only the tag tells
    // them apart.
    return AnswerVersion{tag, info.st_mtime};
}

} // namespace

// Five fields a system, in an order that readers rely on. The opening bar is written once and each
// field closes with its own, as in "|1|Alpha|first|10|20|". An empty list gives "|".
std::string SystemsAnswer(const CSystem_List& systems)
{
    std::string answer = "|";
    for (int32_t i = 0; i < systems.GetCount(); ++i) {
        AppendField(answer, systems.GetId(i));
        AppendField(answer, systems.GetName(i));
        AppendDescription(answer, systems.GetDescription(i));
        AppendField(answer, systems.GetX(i));
        AppendField(answer, systems.GetY(i));
    }
    return answer;
}

// Seven fields a planet. The numbers come first here, and the name and description last.
std::string PlanetsAnswer(const CPlanet_List& planets)
{
    std::string answer = "|";
    for (int32_t i = 0; i < planets.GetCount(); ++i) {
        AppendField(answer, planets.GetId(i));
        AppendField(answer, planets.GetX(i));
        AppendField(answer, planets.GetY(i));
        AppendField(answer, planets.GetSystemId(i));
        AppendField(answer, planets.GetType(i));
        AppendField(answer, planets.GetName(i));
        AppendDescription(answer, planets.GetDescription(i));
    }
    return answer;
}

std::string GzipMember(std::string_view plain)
{
    // Magic, method 8, no flags, time 0, no extra flags, Unix.
    std::string member("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10);

    z_stream stream{};
    // Negative window bits ask zlib for raw deflate data without a header or trailer, as both are
    // written here by hand.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    const std::size_t header = member.size();
    // deflateBound gives enough room to finish in one call, so a result other than Z_STREAM_END is
    // an error. The output pointer is taken after this resize, which may move the string.
    member.resize(header + deflateBound(&stream, static_cast<uLong>(plain.size())));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(member.data() + header);
    stream.avail_out = static_cast<uInt>(member.size() - header);
    const int result = deflate(&stream, Z_FINISH);
    const std::size_t compressed = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    member.resize(header + compressed);

    const auto crc = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(plain.data()), static_cast<uInt>(plain.size())));
    const auto length = static_cast<uint32_t>(plain.size());
    // The trailer holds the checksum and length of the uncompressed text, lowest byte first: a
    // length of 21 is written as 15 00 00 00 in hex.
    for (const uint32_t value : {crc, length}) {
        for (int shift = 0; shift < 32; shift += 8)
            member += static_cast<char>((value >> shift) & 0xFFu);
    }
    return member;
}

// Goes through the comma-separated codings, and the first gzip entry decides. "deflate,
// gzip;q=0.5" gives true, "gzip;q=0.000" gives false, and a missing header gives false.
bool AcceptsGzip(const httplib::Request& request)
{
    const std::string accepted = Lower(request.get_header_value("Accept-Encoding"));
    std::string_view rest = accepted;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const std::size_t semicolon = item.find(';');
        const std::string_view coding = Trim(item.substr(0, semicolon));
        if (coding != "gzip" && coding != "x-gzip")
            continue;
        // "gzip;q=0" refuses gzip.
        const std::string_view parameters =
            semicolon == std::string_view::npos ? "" : item.substr(semicolon + 1);
        const std::size_t q = parameters.find("q=");
        if (q == std::string_view::npos)
            return true;
        const std::string_view weight = Trim(parameters.substr(q + 2));
        // A weight made only of zeros and dots is zero, so no number has to be parsed.
        return weight.find_first_not_of("0.") != std::string_view::npos;
    }
    return false;
}

std::string AnswerETag(std::string_view body, bool gzip)
{
    // FNV-1a, 64 bits: the tag only has to change when the text does.
    uint64_t hash = 14695981039346656037ull;
    for (const char c : body) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string tag = "\"";
    // Writes sixteen hex digits, highest first, leading zeros included.
    for (int shift = 60; shift >= 0; shift -= 4)
        tag += kDigits[(hash >> shift) & 0xFu];
    // The compressed and plain forms are different bytes under one address, so they must not share
    // a tag.
    if (gzip)
        tag += "-gzip";
    return tag + "\"";
}

std::string HttpDate(std::time_t time)
{
    std::tm parts{};
    // HTTP dates are in GMT. gmtime_r fills a local struct, so handlers on several threads do not
    // share a result.
    gmtime_r(&time, &parts);
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return std::string(text, length);
}

std::time_t ParseHttpDate(const std::string& text)
{
    std::tm parts{};
    const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parts);
    // Text left over after the date counts as unreadable, just like a mismatch. timegm then reads
    // the parts as UTC, where mktime would apply the local time zone.
    if (end == nullptr || *end != '\0')
        return -1;
    return timegm(&parts);
}

bool RequestHasAnswer(const httplib::Request& request, const std::string& etag, std::time_t modified)
{
    // When the client sends tags they alone decide: if none matches, the date is not looked at,
    // even if it would match.
    if (request.has_header("If-None-Match")) {
        // A list of tags, or "*"; a weak tag matches its strong form.
        const std::string tags = request.get_header_value("If-None-Match");
        std::string_view rest = tags;
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            std::string_view tag = Trim(rest.substr(0, comma));
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            if (tag.substr(0, 2) == "W/")
                tag.remove_prefix(2);
            if (tag == "*" || tag == etag)
                return true;
        }
        return false;
    }
    if (modified < 0 || !request.has_header("If-Modified-Since"))
        return false;
    const std::time_t since = ParseHttpDate(request.get_header_value("If-Modified-Since"));
    // An unreadable date gives -1 and so counts as no answer held. Equal times count as unchanged.
    return since >= 0 && modified <= since;
}

void ServeAnswer(httplib::Server& server, const std::string& path, std::function<std::string()> makeBody,
                 std::function<AnswerVersion()> version)
{
    server.Get(path, [makeBody = std::move(makeBody), version = std::move(version)](
                         const httplib::Request& request, httplib::Response& response) {
        const bool gzip = AcceptsGzip(request);
        std::string body;
        std::string etag;
        std::time_t modified = -1;
        if (version) {
            // The version is read before the body is made. If the file is saved in between, newer
            // text goes out under the older tag, and the client's next request sees a different
            // tag and fetches again.
            const AnswerVersion current = version();
            etag = "\"" + current.tag + (gzip ? "-gzip" : "") + "\"";
            modified = current.modified;
        } else {
            // Without a version function the tag is a hash of the text, so the body has to be made
            // even when the reply turns out to be 304.
            body = makeBody();
            etag = AnswerETag(body, gzip);
        }
        response.set_header("Vary", "Accept-Encoding");
        response.set_header("ETag", etag);
        if (modified >= 0)
            response.set_header("Last-Modified", HttpDate(modified));
        if (RequestHasAnswer(request, etag, modified)) {
            // The tag and date headers are already set and go out with the 304. With a version
            // function, no list has been loaded at this point.
            response.status = 304;
            return;
        }
        if (version)
            body = makeBody();
        if (gzip) {
            response.set_header("Content-Encoding", "gzip");
            // A text type would make the library compress the body a second time.
            response.set_content(GzipMember(body), "application/octet-stream");
        } else {
            response.set_content(body, "text/plain");
        }
    });
}

void ServeCatalogue(httplib::Server& server, const std::string& folder)
{
    const std::string systemsFile = folder + "/systems.dat";
    const std::string planetsFile = folder + "/planets.dat";
    // The functions copy the file names, because they run long after this call has returned. The
    // list is loaded anew for each body, so a new save is served without a restart.
    ServeAnswer(
        server, "/useful/systems.php",
        [systemsFile] {
            CSystem_List systems;
            systems.Load(systemsFile.c_str());
            return SystemsAnswer(systems);
        },
        [systemsFile] { return FileVersion(systemsFile); });
    ServeAnswer(
        server, "/useful/planets.php",
        [planetsFile] {
            CPlanet_List planets;
            planets.Load(planetsFile.c_str());
            return PlanetsAnswer(planets);
        },
        [planetsFile] { return FileVersion(planetsFile); });
}
