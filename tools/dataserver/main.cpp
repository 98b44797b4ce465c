// kestrane-dataserver: serves a catalogue folder the way the game's data
// server answers, so that "Update From Web" can be tried without the game.

#include "tools/dataserver/DataServer.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

namespace {

void PrintUsage()
{
    std::cout << "Usage: kestrane-dataserver [--folder DIR] [--host HOST] [--port PORT]\n"
                 "Serves DIR/systems.dat and DIR/planets.dat at /useful/systems.php and\n"
                 "/useful/planets.php (default folder ., host "
              << kDataServerDefaultHost << ", port " << kDataServerDefaultPort << ").\n";
}

} // namespace

int main(int argc, char** argv)
{
    std::string folder = ".";
    std::string host = kDataServerDefaultHost;
    int port = kDataServerDefaultPort;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--help" || option == "-h") {
            PrintUsage();
            return 0;
        }
        if (i + 1 >= argc || (option != "--folder" && option != "--host" && option != "--port")) {
            PrintUsage();
            return 2;
        }
        const char* value = argv[++i];
        if (option == "--folder") {
            folder = value;
        } else if (option == "--host") {
            host = value;
        } else {
            char* end = nullptr;
            const long number = std::strtol(value, &end, 10);
            if (end == value || *end != '\0' || number < 1 || number > 65535) {
                std::cerr << "kestrane-dataserver: not a port number: " << value << '\n';
                return 2;
            }
            port = static_cast<int>(number);
        }
    }

    httplib::Server server;
    // Without the library's SO_REUSEPORT, a second server on a port in use
    // fails instead of silently sharing it.
    server.set_socket_options([](socket_t sock) {
        const int on = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    });
    ServeCatalogue(server, folder);
    if (!server.bind_to_port(host, port)) {
        std::cerr << "kestrane-dataserver: cannot listen on " << host << ':' << port << '\n';
        return 1;
    }
    std::cout << "Serving the catalogue in " << folder << " on http://" << host << ':' << port << std::endl;
    return server.listen_after_bind() ? 0 : 1;
}
