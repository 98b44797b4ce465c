/*
 * Saves a route as CSV and reads it back, checks how that file and the tab-separated table begin,
 * then gives the CSV reader damaged texts. A refusal must carry a line, a reason and no stops, so
 * that part of a route can't pass for a whole one. The damaged texts go straight to ReadRouteCsv,
 * without a file in between.
 */
#include "route/RouteFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string ReadAll(const std::string& path)
{
    std::string bytes;
    if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0)
            bytes.append(chunk, got);
        std::fclose(in);
    }
    return bytes;
}

// The names come back exact only if the apostrophe guard added on saving is taken off on reading.
// System 7 is listed twice because a route may visit a system again, and reading must not merge
// the two.
TEST(RouteFile, aRouteComesBackAsItWasSavedWithFormulaNamesAsText)
{
    // Names from the data server, in the catalogue's Windows-1252 bytes.
    const std::vector<RouteStop> stops = {{7, "=HYPERLINK(\"x\")", -265, 439, -1},
                                          {8, "+1", 0, 0, -1},
                                          {9, "-2", 500, -500, -1},
                                          {10, "@me", 1, 2, -1},
                                          {11, "\tTab", 3, 4, -1},
                                          {12, "Caf\xe9 \x80, \"q\"", 5, 6, -1},
                                          {7, "=HYPERLINK(\"x\")", -265, 439, -1},
                                          {13, "Line\r\nbreak", 7, 8, -1}};
    Route route;
    route.Add(stops);
    const std::string path = (std::filesystem::temp_directory_path() / "route_file_test.csv").string();
    ASSERT_TRUE(SaveRoute(path.c_str(), route));
    const std::string text = ReadAll(path);
    EXPECT_EQ(text.rfind("stop,id,name,x,y,leg_seconds,arrive_seconds\r\n"
                         "1,7,\"'=HYPERLINK(\"\"x\"\")\",-265,439,0,0\r\n"
                         "2,8,\"'+1\",0,0,",
                         0),
              0u)
        << text;
    // UTF-8 in the file.
    EXPECT_NE(text.find("Caf\xc3\xa9 \xe2\x82\xac"), std::string::npos);

    const RouteRead read = ReadRouteFile(path.c_str());
    ASSERT_TRUE(read.ok) << read.line << ": " << read.reason;
    EXPECT_EQ(read.stops, stops);
    std::remove(path.c_str());

    // The clipboard's table: the same cells between tabs.
    const std::string tsv = RouteTsv(route);
    // Unlike the CSV, the table doesn't double the quotes inside a name and ends its rows in a
    // bare line feed, but it keeps the apostrophe guard.
    EXPECT_EQ(
        tsv.rfind(
            "stop\tid\tname\tx\ty\tleg_seconds\tarrive_seconds\n1\t7\t'=HYPERLINK(\"x\")\t-265\t439\t0\t0\n",
            0),
        0u)
        << tsv;
}

TEST(RouteFile, aMissingFileIsAnEmptyRoute)
{
    const RouteRead read = ReadRouteFile("/nonexistent-folder/route.csv");
    EXPECT_TRUE(read.ok);
    EXPECT_TRUE(read.stops.empty());
}

struct Damage
{
    const char* what;
    std::string text;
    std::size_t line;
};

std::string ManyRows(std::size_t rows)
{
    std::string text = std::string(kRouteHeader) + "\r\n";
    for (std::size_t r = 0; r < rows; ++r)
        text += "1,1,A,0,0,0,0\r\n";
    return text;
}

TEST(RouteFile, aDamagedFileSaysOnWhichLineAndWhy)
{
    const std::string header = std::string(kRouteHeader) + "\r\n";
    const std::vector<Damage> cases = {
        {"bad quoting", header + "1,1,\"A\"x,0,0,0,0\r\n", 2},
        {"quote never closed", header + "1,1,A,0,0,0,0\r\n2,2,\"B,0,0,0,0\r\n", 3},
        {"wrong header", "stop,id,name,x,y\r\n1,1,A,0,0\r\n", 1},
        {"empty file", "", 1},
        {"not UTF-8", header + "1,1,A,0,0,0,0\r\n2,2,Caf\xe9,0,0,0,0\r\n", 3},
        {"a cell missing", header + "1,1,A,0,0,0\r\n", 2},
        {"a number gone wrong", header + "1,1,A,0,0,0,0\r\n2,x2,B,0,0,0,0\r\n", 3},
        {"outside the galaxy", header + "1,1,A,501,0,0,0\r\n", 2},
        {"no id", header + "1,0,A,1,0,0,0\r\n", 2},
        {"too many rows", ManyRows(kMaxRouteRows + 1), kMaxRouteRows + 2},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        const RouteRead read = ReadRouteCsv(c.text);
        EXPECT_FALSE(read.ok);
        EXPECT_TRUE(read.stops.empty());
        EXPECT_EQ(read.line, c.line);
        EXPECT_FALSE(read.reason.empty());
    }
    // Exactly the limit is accepted. Each row here bears stop number 1, so the reader must not
    // insist on running numbers.
    EXPECT_TRUE(ReadRouteCsv(ManyRows(kMaxRouteRows)).ok);
}

} // namespace
