/*
 * Checks what a fetch sends and what it makes of the reply, both as a raw body and as split
 * fields. Most answers come from an httplib server whose paths are registered before it starts.
 * RawServer is used where the exact request text matters or the reply has to be broken, since it
 * sends fixed bytes and keeps the request it received. Failures to get a complete reply all end in
 * the same fixed text, while an error page from a server counts as a normal body.
 */
#include "web/ZOVM_Request.h"

#include "tests/web/DefaultCalls.h"
#include "tests/web/WebTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using webtest::Member;
using webtest::MemberShape;
using webtest::RawServer;
using webtest::TestServer;
using webtest::Text;

namespace {

const std::string kAnswer = "|1|Alpha|A quiet place|10|-20|2|Beta|Busy\\nport|-30|40|";
// Twenty characters and a closing zero byte, which belongs to the body; the explicit length keeps
// it in the string.
const std::string kFailureText("Communication Error!\0", 21);

// The head holds the status and any further header lines without a final line end. Content-Length
// is left to the caller, so a test can announce more bytes than it sends.
std::string HttpReply(const std::string& head, const std::string& body)
{
    return "HTTP/1.1 " + head + "\r\nConnection: close\r\n\r\n" + body;
}

// Serves each body at its own path, with the given content type.
class FetchTest : public testing::Test
{
protected:
    // The handler owns its copy of the body, so callers may pass temporaries. Paths are added
    // before the server starts.
    void Serve(const std::string& path, std::string body, int status = 200,
               std::string type = "application/octet-stream")
    {
        server.http.Get(
            path, [body = std::move(body), status, type](const httplib::Request&, httplib::Response& r) {
                r.status = status;
                r.set_content(body, type);
            });
    }

    TestServer server;
};

TEST_F(FetchTest, GzipAnswerIsDecoded)
{
    Serve("/gzip", Member(kAnswer));
    server.Start();
    const VFile body = FetchUrl(server.Url("/gzip").c_str());
    EXPECT_EQ(Text(body), kAnswer);
    // The length is that of the decoded text, not of the bytes that were sent.
    EXPECT_EQ(body.length, static_cast<int32_t>(kAnswer.size()));
}

TEST_F(FetchTest, PlainAnswerComesAsSent)
{
    Serve("/plain", kAnswer, 200, "text/plain");
    server.Start();
    const VFile body = FetchUrl(server.Url("/plain").c_str());
    EXPECT_EQ(Text(body), kAnswer);
    EXPECT_EQ(body.length, static_cast<int32_t>(kAnswer.size()));
}

// A gzip stream may consist of several members in a row. Each is decoded and appended, and bytes
// after the last one that do not form a member are added unchanged, so the three pieces give one
// text.
TEST_F(FetchTest, MembersAndTrailingBytesAreJoined)
{
    Serve("/joined", Member("|1|a|") + Member("b|c|") + "tail|");
    server.Start();
    EXPECT_EQ(Text(FetchUrl(server.Url("/joined").c_str())), "|1|a|b|c|tail|");
}

// The optional texts are filled in whatever the flags say, so the shapes differ only in flags and
// time.
MemberShape Shape(uint8_t flags, uint32_t time)
{
    MemberShape shape;
    shape.flags = flags;
    shape.modificationTime = time;
    shape.name = "name";
    shape.comment = "comment";
    shape.extra = "xx";
    return shape;
}

TEST_F(FetchTest, OnlyAPlainGzipHeaderIsDecoded)
{
    // Any flag or a time stamp: the body comes back still compressed.
    const std::vector<MemberShape> shapes = {Shape(0x01, 0),         Shape(0x02, 0), Shape(0x04, 0),
                                             Shape(0x08, 0),         Shape(0x10, 0), Shape(0x00, 1),
                                             Shape(0x00, 0x5F000000)};
    for (std::size_t i = 0; i < shapes.size(); ++i)
        Serve("/kept" + std::to_string(i), Member(kAnswer, shapes[i]));
    // Bytes 8 and 9 come after the eight that are compared, so changing them must not stop the
    // decoding.
    std::string otherTail = Member(kAnswer);
    otherTail[8] = '\x02'; // extra flags and operating system may be anything
    otherTail[9] = '\xFF';
    Serve("/other-tail", otherTail);
    // Eight bytes are just enough to be taken for gzip, and with nothing behind them the result is
    // empty. Seven bytes are not enough and come back as they are.
    const std::string headerOnly("\x1F\x8B\x08\x00\x00\x00\x00\x00", 8);
    Serve("/header-only", headerOnly);
    Serve("/short", headerOnly.substr(0, 7));
    Serve("/empty", "");
    server.Start();

    for (std::size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(i);
        const VFile body = FetchUrl(server.Url("/kept" + std::to_string(i)).c_str());
        // Building the member again gives the same bytes, so it can serve as the expected body.
        EXPECT_EQ(Text(body), Member(kAnswer, shapes[i]));
    }
    EXPECT_EQ(Text(FetchUrl(server.Url("/other-tail").c_str())), kAnswer);
    const VFile empty = FetchUrl(server.Url("/header-only").c_str());
    EXPECT_EQ(empty.length, 0);
    EXPECT_EQ(Text(FetchUrl(server.Url("/short").c_str())), headerOnly.substr(0, 7));
    EXPECT_EQ(FetchUrl(server.Url("/empty").c_str()).length, 0);
}

// The status code does not make the fetch fail. As the page is not framed by bars, the fields
// carry error 1 and the whole page as their single entry, which lets a caller show it.
TEST_F(FetchTest, ErrorStatusPageIsTheBody)
{
    const std::string page = "<html><body>Not here</body></html>";
    Serve("/missing", page, 404, "text/html");
    server.Start();
    ZOVM_Request request;
    request.SetUrl(server.Url("/missing").c_str());
    EXPECT_EQ(Text(request.Fetch()), page);
    // The same request object is used for a second fetch, so the first must leave its address in
    // place.
    const FormatedRequest fields = request.FetchFields();
    EXPECT_EQ(fields.error, 1);
    ASSERT_EQ(fields.count, 1u);
    EXPECT_EQ(fields.fields[0], page);
}

TEST_F(FetchTest, RedirectIsFollowed)
{
    // The target has no host, so the client has to resolve it against the address it asked first.
    server.http.Get("/old", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/new"); });
    Serve("/new", kAnswer, 200, "text/plain");
    server.Start();
    EXPECT_EQ(Text(FetchUrl(server.Url("/old").c_str())), kAnswer);
}

TEST(Fetch, RequestHasTheAgreedForm)
{
    // The announced length matches the five bytes of the body, so the reply counts as complete.
    RawServer raw(HttpReply("200 OK\r\nContent-Length: 5", "|a|b|"));
    ZOVM_Request request;
    request.SetUrl(raw.Url("/useful/systems.php").c_str());
    const FormatedRequest fields = request.FetchFields();
    EXPECT_EQ(fields.fields, (std::vector<std::string>{"a", "b"}));

    const std::string& head = raw.Request();
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "GET /useful/systems.php HTTP/1.1");
    EXPECT_NE(head.find("\r\nUser-Agent: ZOVM\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nAccept-Encoding: gzip\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nCache-Control: no-cache\r\n"), std::string::npos) << head;
    // Nothing else than these header lines goes out.
    std::vector<std::string> names;
    // Starts behind the request line and moves from one line end to the next until the empty line
    // that closes the head. Each name is the part before the colon.
    for (std::size_t line = head.find("\r\n") + 2; line < head.size() && head.compare(line, 2, "\r\n") != 0;
         line = head.find("\r\n", line) + 2)
        names.push_back(head.substr(line, head.find(':', line) - line));
    // The vectors are compared in order, so an extra, missing or moved header line fails the test.
    EXPECT_EQ(names, (std::vector<std::string>{"Host", "User-Agent", "Accept", "Accept-Encoding",
                                               "Cache-Control", "Pragma"}));
}

TEST(Fetch, QueryPairsAreAppendedAsGiven)
{
    RawServer raw(HttpReply("200 OK\r\nContent-Length: 2", "||"));
    ZOVM_Request request;
    request.SetUrl(raw.Url("/useful/planets.php").c_str());
    request.names = {"a", "b"};
    request.values = {"1", "two"};
    // The count is a field of its own and has to be set along with the two vectors, whose entries
    // pair up by index.
    request.count = 2;
    request.Fetch();
    const std::string& head = raw.Request();
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "GET /useful/planets.php?a=1&b=two HTTP/1.1");
}

TEST(Fetch, RefusedConnectionGivesTheFailureText)
{
    const std::string url =
        "http://127.0.0.1:" + std::to_string(webtest::ClosedPort()) + "/useful/systems.php";
    const VFile body = FetchUrl(url.c_str());
    // The closing zero byte is counted in the length.
    EXPECT_EQ(body.length, 21);
    EXPECT_EQ(Text(body), kFailureText);

    ZOVM_Request request;
    request.SetUrl(url.c_str());
    const FormatedRequest fields = request.FetchFields();
    EXPECT_EQ(fields.error, 1);
    // The field holds the text without the zero byte that ends the raw body.
    EXPECT_EQ(fields.fields, std::vector<std::string>{"Communication Error!"});
}

TEST(Fetch, NoUsableAddressGivesTheFailureText)
{
    // Text that is no address, a scheme other than HTTP, a null pointer and a request that was
    // never given an address all end the same way as a refused connection.
    EXPECT_EQ(Text(FetchUrl("not an address")), kFailureText);
    EXPECT_EQ(Text(FetchUrl("file:///etc/hostname")), kFailureText);
    EXPECT_EQ(Text(FetchUrl(nullptr)), kFailureText);
    EXPECT_EQ(Text(ZOVM_Request().Fetch()), kFailureText);
}

TEST(Fetch, ConnectionClosedBeforeAnyAnswerGivesTheFailureText)
{
    // An empty reply means the connection ends before even a status line has arrived.
    RawServer raw("");
    EXPECT_EQ(Text(FetchUrl(raw.Url("/x").c_str())), kFailureText);
}

// A cut-off answer could still look like a catalogue: it is a failed fetch.
TEST(Fetch, ConnectionCutMidBodyIsACommunicationError)
{
    // Only 15 of the 1000 announced bytes arrive, so the part that came is thrown away instead of
    // being returned.
    RawServer raw(HttpReply("200 OK\r\nContent-Length: 1000", "|1|Alpha|desc|1"));
    EXPECT_EQ(Text(FetchUrl(raw.Url("/useful/systems.php").c_str())), kFailureText);
    // Cut right after a bar: framed, but still no fields.
    RawServer rawAtBar(HttpReply("200 OK\r\nContent-Length: 1000", "|1|Alpha|"));
    ZOVM_Request request;
    request.SetUrl(rawAtBar.Url("/x").c_str());
    const FormatedRequest fields = request.FetchFields();
    // The state tells a broken connection apart from an unframed answer, which sets error 1 as
    // well.
    EXPECT_EQ(fields.state, AnswerState::Unreachable);
    EXPECT_EQ(fields.error, 1);
    EXPECT_EQ(fields.fields, std::vector<std::string>{"Communication Error!"});
}

TEST(Fetch, SetUrlReplacesTheAddress)
{
    ZOVM_Request request;
    EXPECT_FALSE(request.url.has_value());
    EXPECT_EQ(request.count, 0);
    request.SetUrl("http://a/");
    request.SetUrl("http://b/");
    EXPECT_EQ(request.url, "http://b/");
    // A null address clears the earlier one, so the request is back to having none.
    request.SetUrl(nullptr);
    EXPECT_FALSE(request.url.has_value());
}

} // namespace
