#pragma once

#include "web/VFile.h"

#include <httplib.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace webtest {

// libcurl honours the proxy variables of the environment, as it should for a
// player behind a proxy; the test servers are on loopback, which no proxy can
// reach. Set before main, so that every web test sees it.
inline const bool kLoopbackBypassesProxy = [] {
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    return true;
}();

// How long a test server waits for a client or for itself before giving up,
// so that a client that never comes fails the test instead of hanging it.
inline constexpr std::chrono::seconds kServerPatience{20};

// An httplib server on an ephemeral loopback port, listening on its own thread
// from Start() until destruction. Routes are added to http before Start().
class TestServer final
{
public:
    TestServer() = default;
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;
    ~TestServer()
    {
        http.stop();
        if (thread.joinable())
            thread.join();
    }

    void Start()
    {
        port = http.bind_to_any_port("127.0.0.1");
        if (port <= 0)
            throw std::runtime_error("cannot bind a loopback port");
        thread = std::thread([this] { http.listen_after_bind(); });
        // stop() only reaches a server that runs: wait for it.
        const auto deadline = std::chrono::steady_clock::now() + kServerPatience;
        while (!http.is_running()) {
            // A listen that failed has ended its thread: the destructor joins it.
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("the test server did not start");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port); }
    std::string Url(std::string_view path) const { return Base() + std::string(path); }

    httplib::Server http;
    int port = 0;

private:
    std::thread thread;
};

// A one-shot server on a raw socket: takes one connection, records the request
// head exactly as it arrived, writes reply and closes the connection.
class RawServer final
{
public:
    explicit RawServer(std::string replyBytes) : reply(std::move(replyBytes))
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 1) != 0)
            throw std::runtime_error("cannot listen on loopback");
        socklen_t size = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        thread = std::thread([this] { Serve(); });
    }
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;
    ~RawServer()
    {
        // Wakes a Serve() still waiting for a client that went elsewhere.
        ::shutdown(listener, SHUT_RDWR);
        thread.join();
        ::close(listener);
    }

    std::string Url(std::string_view path) const
    {
        return "http://127.0.0.1:" + std::to_string(port) + std::string(path);
    }
    // Valid once the client call has returned.
    const std::string& Request() const { return request; }

private:
    // Waits at most kServerPatience for fd to become readable.
    static bool Readable(int fd)
    {
        pollfd entry{fd, POLLIN, 0};
        const auto patience = std::chrono::duration_cast<std::chrono::milliseconds>(kServerPatience);
        return ::poll(&entry, 1, static_cast<int>(patience.count())) == 1 && (entry.revents & POLLIN) != 0;
    }

    void Serve()
    {
        if (!Readable(listener))
            return;
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0)
            return;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            if (!Readable(connection))
                break;
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        std::size_t sent = 0;
        while (sent < reply.size()) {
            const ssize_t n = ::send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        ::close(connection);
    }

    std::string reply;
    std::string request;
    int listener = -1;
    int port = 0;
    std::thread thread;
};

// A port on which nothing listens: bound, then released.
inline int ClosedPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(s);
    return ntohs(address.sin_port);
}

inline std::string RawDeflate(std::string_view plain, int level = Z_DEFAULT_COMPRESSION)
{
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&stream, static_cast<uLong>(plain.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate");
    return out;
}

inline void AppendLittleLong(std::string& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((value >> shift) & 0xFFu);
}

inline uint32_t Crc(std::string_view bytes)
{
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// How a test member's header and trailer are laid out.
struct MemberShape
{
    uint8_t flags = 0;
    uint32_t modificationTime = 0;
    std::string extra;   // with flag 0x04
    std::string name;    // with flag 0x08
    std::string comment; // with flag 0x10
    uint32_t crcXor = 0; // spoils the stored CRC when not 0
    int level = Z_DEFAULT_COMPRESSION;
};

// One gzip member for plain, written byte by byte so that every header field
// is under the test's control.
inline std::string Member(std::string_view plain, const MemberShape& shape = {})
{
    std::string out("\x1F\x8B\x08", 3);
    out += static_cast<char>(shape.flags);
    AppendLittleLong(out, shape.modificationTime);
    out += '\0';   // extra flags
    out += '\x03'; // Unix
    if ((shape.flags & 0x04) != 0) {
        out += static_cast<char>(shape.extra.size() & 0xFF);
        out += static_cast<char>((shape.extra.size() >> 8) & 0xFF);
        out += shape.extra;
    }
    if ((shape.flags & 0x08) != 0)
        out.append(shape.name).push_back('\0');
    if ((shape.flags & 0x10) != 0)
        out.append(shape.comment).push_back('\0');
    if ((shape.flags & 0x02) != 0)
        out += "\xAB\xCD"; // never checked
    out += RawDeflate(plain, shape.level);
    AppendLittleLong(out, Crc(plain) ^ shape.crcXor);
    AppendLittleLong(out, static_cast<uint32_t>(plain.size()));
    return out;
}

inline std::string Text(const VFile& file)
{
    return file.length > 0 ? std::string(file.data.get(), static_cast<std::size_t>(file.length))
                           : std::string();
}

} // namespace webtest
