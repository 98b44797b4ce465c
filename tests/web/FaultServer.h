#pragma once

#include "tests/web/WebTestSupport.h"
#include "tools/dataserver/DataServer.h"

#include <httplib.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>

namespace webtest {

// The ways a data server can misbehave, each served at both catalogue addresses.
enum class Fault
{
    HeadersThenSilence,            // a status line and headers, then nothing
    OneBytePerTick,                // a framed answer trickling out, one byte every 100 ms
    BodyCutMidWay,                 // chunked answer dropped half-way, without its last chunk
    WrongContentLength,            // the whole answer, but Content-Length promises more
    CrcMismatch,                   // a gzip answer whose CRC-32 trailer is wrong
    GzipBomb,                      // 64 MiB of "|" in about 64 KB of gzip
    RedirectLoop,                  // every address redirects to itself
    RedirectToDeadPort,            // redirects to a port where nothing listens
    RedirectToFtp,                 // redirects to a scheme the client refuses
    HtmlErrorPage,                 // status 500 with an HTML page full of tags and links
    UnframedText,                  // 10 MB of plain text lines
    Answer,                        // answers the texts given to the server
    PlanetsTrickle,                // the systems answer given, then the planets one byte every 100 ms
    SystemsDownThenPlanetsTrickle, // status 503 for the systems, then the planets one byte every 100 ms
};

// gzip of count bytes all equal to fill, deflated piece by piece so that the
// plain text never has to exist in memory.
inline std::string GzipOfRepeated(char fill, std::size_t count)
{
    std::string out("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    const std::string piece(1 << 20, fill);
    uint32_t crc = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
    char buffer[1 << 16];
    for (std::size_t left = count; left > 0 || stream.avail_in > 0;) {
        const std::size_t n = std::min(left, piece.size());
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        stream.avail_in = static_cast<uInt>(n);
        crc = static_cast<uint32_t>(crc32(crc, stream.next_in, stream.avail_in));
        left -= n;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int result = Z_OK;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            result = deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
        if (left == 0)
            break;
    }
    deflateEnd(&stream);
    AppendLittleLong(out, crc);
    AppendLittleLong(out, static_cast<uint32_t>(count));
    return out;
}

// A loopback data server with one fault, at both catalogue addresses.
class FaultServer final
{
public:
    FaultServer(Fault fault, std::string systemsAnswer = {}, std::string planetsAnswer = {})
    {
        if (fault == Fault::PlanetsTrickle) {
            Serve(Fault::Answer, "/useful/systems.php", std::move(systemsAnswer));
            Serve(Fault::OneBytePerTick, "/useful/planets.php", std::move(planetsAnswer));
        } else if (fault == Fault::SystemsDownThenPlanetsTrickle) {
            server.http.Get("/useful/systems.php", [](const httplib::Request&, httplib::Response& response) {
                response.status = 503;
                response.set_content("Service Unavailable", "text/plain");
            });
            Serve(Fault::OneBytePerTick, "/useful/planets.php", std::move(planetsAnswer));
        } else {
            Serve(fault, "/useful/systems.php", std::move(systemsAnswer));
            Serve(fault, "/useful/planets.php", std::move(planetsAnswer));
        }
        server.Start();
    }
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;
    // Handlers that hold their connection give up once the test is done.
    ~FaultServer() { stopping = true; }

    std::string Base() const { return server.Base(); }

private:
    // Waits up to a while, in short steps, unless the server is going away.
    bool Wait(std::chrono::milliseconds total) const
    {
        for (auto waited = std::chrono::milliseconds(0); waited < total;
             waited += std::chrono::milliseconds(10)) {
            if (stopping)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return !stopping;
    }

    void Serve(Fault fault, const std::string& path, std::string answer)
    {
        const std::string framed = "|1|Far|Away|10|10|2|Near|By|20|20|";
        httplib::Server& http = server.http;
        switch (fault) {
        case Fault::HeadersThenSilence:
            http.Get(path, [this](const httplib::Request&, httplib::Response& response) {
                response.set_content_provider(100, "text/plain",
                                              [this](std::size_t, std::size_t, httplib::DataSink&) {
                                                  Wait(std::chrono::seconds(30));
                                                  return false;
                                              });
            });
            break;
        case Fault::OneBytePerTick:
            http.Get(path, [this, framed](const httplib::Request&, httplib::Response& response) {
                response.set_chunked_content_provider(
                    "text/plain", [this, framed](std::size_t offset, httplib::DataSink& sink) {
                        if (offset >= framed.size()) {
                            sink.done();
                            return true;
                        }
                        sink.write(framed.data() + offset, 1);
                        return Wait(std::chrono::milliseconds(100));
                    });
            });
            break;
        case Fault::BodyCutMidWay:
            http.Get(path, [framed](const httplib::Request&, httplib::Response& response) {
                response.set_chunked_content_provider("text/plain",
                                                      [framed](std::size_t, httplib::DataSink& sink) {
                                                          // Whole records up to here: a cut answer that would
                                                          // still load.
                                                          sink.write(framed.data(), 18);
                                                          return false;
                                                      });
            });
            break;
        case Fault::WrongContentLength:
            http.Get(path, [framed](const httplib::Request&, httplib::Response& response) {
                response.set_content_provider(
                    framed.size() + 100, "text/plain",
                    [framed](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        if (offset >= framed.size())
                            return false;
                        sink.write(framed.data(), framed.size());
                        return true;
                    });
            });
            break;
        case Fault::CrcMismatch: {
            std::string gzip = GzipMember(framed);
            gzip[gzip.size() - 8] = static_cast<char>(gzip[gzip.size() - 8] ^ 0x55);
            http.Get(path, [gzip](const httplib::Request&, httplib::Response& response) {
                response.set_content(gzip, "application/octet-stream");
            });
            break;
        }
        case Fault::GzipBomb: {
            const std::string gzip = GzipOfRepeated('|', std::size_t{64} << 20);
            http.Get(path, [gzip](const httplib::Request&, httplib::Response& response) {
                response.set_content(gzip, "application/octet-stream");
            });
            break;
        }
        case Fault::RedirectLoop:
            http.Get(path, [path](const httplib::Request&, httplib::Response& response) {
                response.set_redirect(path);
            });
            break;
        case Fault::RedirectToDeadPort: {
            const std::string target = "http://127.0.0.1:" + std::to_string(ClosedPort()) + path;
            http.Get(path, [target](const httplib::Request&, httplib::Response& response) {
                response.set_redirect(target);
            });
            break;
        }
        case Fault::RedirectToFtp:
            http.Get(path, [](const httplib::Request&, httplib::Response& response) {
                response.set_redirect("ftp://127.0.0.1/catalogue");
            });
            break;
        case Fault::HtmlErrorPage:
            http.Get(path, [](const httplib::Request&, httplib::Response& response) {
                response.status = 500;
                std::string page = "<html><head><title>Error</title></head>\r\n<body>\r\n"
                                   "<img src=\"file:///usr/share/pixmaps/debian-logo.png\">\r\n"
                                   "<a href=\"file:///etc/passwd\">details</a>\t\x01\x02\r\n";
                for (int i = 0; i < 20; ++i)
                    page += "<p>Internal server error, try again later.</p>\n";
                page += "</body></html>\r\n";
                response.set_content(page, "text/html");
            });
            break;
        case Fault::UnframedText:
            http.Get(path, [](const httplib::Request&, httplib::Response& response) {
                std::string text;
                text.reserve(std::size_t{10} << 20);
                while (text.size() < (std::size_t{10} << 20))
                    text += "warning: the catalogue service is down for maintenance\r\n";
                response.set_content(text, "application/octet-stream");
            });
            break;
        case Fault::Answer:
            http.Get(path, [answer](const httplib::Request&, httplib::Response& response) {
                response.set_content(answer, "application/octet-stream");
            });
            break;
        case Fault::PlanetsTrickle: // served per address by the constructor
        case Fault::SystemsDownThenPlanetsTrickle:
            break;
        }
    }

    std::atomic<bool> stopping{false};
    TestServer server;
};

} // namespace webtest
