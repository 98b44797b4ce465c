/*
 * Checks the answering side of the catalogue exchange, from turning lists into bar-separated text
 * to sending it over HTTP. The first tests call the formatting, gzip and header-reading functions
 * directly. The later ones register routes, start a server on the loopback address and read its
 * answers with an httplib client that leaves bodies compressed. The last test carries the tag and
 * date of its first answer into the later requests, so its steps depend on their order.
 */
#include "tools/dataserver/DataServer.h"

#include "tests/catalogue/CatalogueTestSupport.h"
#include "tests/web/WebTestSupport.h"
#include "web/Gzip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using webtest::TestServer;

namespace {

// The bytes are copied first because GunzipBuffer takes over the buffer it is given. The result is
// built from the reported length, so zero bytes in the output are kept.
std::string Gunzip(const std::string& input)
{
    auto buffer = std::make_unique<char[]>(input.size());
    std::memcpy(buffer.get(), input.data(), input.size());
    int32_t length = 0;
    const auto output = GunzipBuffer(std::move(buffer), static_cast<int32_t>(input.size()), length);
    return std::string(output.get(), static_cast<std::size_t>(length));
}

TEST(DataServer, AnswersInTheServerFormats)
{
    CSystem_List systems;
    systems.Add(7, "Beta", "Two\r\nlines\\", 100, -200);
    systems.Add(3, "Alpha", nullptr, -500, 500);
    // A CR LF inside a text goes out as a backslash and an n, while the backslash that ends the
    // text stays single. The null description becomes an empty field, and 7 stays ahead of 3
    // because records keep the order of adding.
    EXPECT_EQ(SystemsAnswer(systems), "|7|Beta|Two\\nlines\\|100|-200|3|Alpha||-500|500|");
    CPlanet_List planets;
    planets.Add(11, "Rock", "Dusty\r\ndry", 5, -6, 7, 2);
    // Planets send their five numbers first and the two texts last, unlike the argument order of
    // Add.
    EXPECT_EQ(PlanetsAnswer(planets), "|11|5|-6|7|2|Rock|Dusty\\ndry|");
    EXPECT_EQ(SystemsAnswer(CSystem_List()), "|");
}

TEST(DataServer, GzipMemberHasThePlainHeaderAndDecodes)
{
    const std::string plain = "|1|Alpha|desc|10|20|";
    const std::string member = GzipMember(plain);
    // The length is passed because the literal holds zero bytes, which would otherwise end the
    // string early. Flags and time must be zero, since the client decodes only members that start
    // with these eight bytes.
    EXPECT_EQ(member.substr(0, 8), std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00", 8));
    EXPECT_EQ(Gunzip(member), plain);
    EXPECT_EQ(Gunzip(GzipMember("")), "");
}

TEST(DataServer, AcceptEncodingIsRead)
{
    // A quality of zero refuses gzip however many decimals it has, and the name must match as a
    // whole, so "gzipped" does not count.
    const std::pair<const char*, bool> cases[] = {{"gzip", true},
                                                  {"GZIP", true},
                                                  {"deflate, gzip;q=1.0", true},
                                                  {"gzip; q=0.5", true},
                                                  {"x-gzip", true},
                                                  {"gzip;q=0", false},
                                                  {"gzip;q=0.000", false},
                                                  {"identity", false},
                                                  {"br, deflate", false},
                                                  {"", false},
                                                  {"gzipped", false}};
    for (const auto& [value, accepted] : cases) {
        httplib::Request request;
        // The empty row stands for a request without the header.
        if (*value != '\0')
            request.set_header("Accept-Encoding", value);
        EXPECT_EQ(AcceptsGzip(request), accepted) << value;
    }
}

TEST(DataServer, SendsGzipOnlyWhenAskedFor)
{
    TestServer server;
    ServeAnswer(server.http, "/useful/systems.php", [] { return std::string("|1|Alpha|desc|10|20|"); });
    server.Start();
    httplib::Client client("127.0.0.1", server.port);
    // Otherwise httplib would decode the body itself and the gzip header could not be checked.
    client.set_decompress(false);

    const auto zipped = client.Get("/useful/systems.php", {{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(zipped);
    EXPECT_EQ(zipped->get_header_value("Content-Encoding"), "gzip");
    EXPECT_EQ(zipped->get_header_value("Content-Type"), "application/octet-stream");
    EXPECT_EQ(zipped->body.substr(0, 8), std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00", 8));
    EXPECT_EQ(Gunzip(zipped->body), "|1|Alpha|desc|10|20|");

    const auto plain = client.Get("/useful/systems.php", {{"Accept-Encoding", "identity"}});
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->has_header("Content-Encoding"));
    EXPECT_EQ(plain->body, "|1|Alpha|desc|10|20|");
}

TEST(DataServer, AnswersNotModifiedToARequestThatHasTheAnswer)
{
    TempFolder folder;
    folder.Write("systems.dat", "|1|10|20|Alpha|desc|");
    folder.Write("planets.dat", "");
    TestServer server;
    ServeCatalogue(server.http, folder.Path().string());
    server.Start();
    httplib::Client client("127.0.0.1", server.port);
    client.set_decompress(false);

    const auto first = client.Get("/useful/systems.php", {{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(first);
    const std::string etag = first->get_header_value("ETag");
    const std::string modified = first->get_header_value("Last-Modified");
    EXPECT_EQ(etag.front(), '"');
    EXPECT_EQ(etag.substr(etag.size() - 6), "-gzip\"");
    EXPECT_NE(ParseHttpDate(modified), -1);

    // A tag matches inside a list, with the weak prefix W/ or through the star. An equal date
    // counts as unchanged, one second earlier as changed, and an unreadable date is ignored.
    const struct
    {
        httplib::Headers conditions;
        int status;
    } cases[] = {
        {{{"If-None-Match", etag}}, 304},
        {{{"If-None-Match", "\"other\", W/" + etag}}, 304},
        {{{"If-None-Match", "*"}}, 304},
        {{{"If-None-Match", "\"other\""}}, 200},
        {{{"If-Modified-Since", modified}}, 304},
        {{{"If-Modified-Since", HttpDate(ParseHttpDate(modified) - 1)}}, 200},
        {{{"If-Modified-Since", "yesterday"}}, 200},
        // A tag that does not match wins over a date that does.
        {{{"If-None-Match", "\"other\""}, {"If-Modified-Since", modified}}, 200},
    };
    for (const auto& c : cases) {
        httplib::Headers headers = c.conditions;
        // The tag came from a gzip answer, so each request has to ask for gzip again to be
        // compared with the same form.
        headers.emplace("Accept-Encoding", "gzip");
        const auto answer = client.Get("/useful/systems.php", headers);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status) << c.conditions.begin()->second;
        EXPECT_EQ(answer->get_header_value("ETag"), etag);
        EXPECT_EQ(answer->body.empty(), c.status == 304);
    }

    // A new catalogue is a new answer.
    folder.Write("systems.dat", "|1|10|20|Alpha|desc|2|0|0|Beta||");
    // The old tag is sent after the file was rewritten under the running server, so a 304 here
    // would leave the client with the old catalogue.
    const auto changed =
        client.Get("/useful/systems.php", {{"Accept-Encoding", "gzip"}, {"If-None-Match", etag}});
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200);
    EXPECT_NE(changed->get_header_value("ETag"), etag);
}

} // namespace
