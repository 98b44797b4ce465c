// The galaxy map on its own, over a systems list and a picture, without the
// main window: the picture it builds, the system a pixel hits and the
// highlight it moves.
#include "app/GalaxyMap.h"
#include "catalogue/CSystem.h"
#include "platform/Colour.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>

namespace {

constexpr int32_t kBlack = kMapBackgroundColour;
constexpr int32_t kRed = kSystemDotColour;
constexpr int32_t kGreen = kHighlightColour;

int32_t Pixel(const QImage& picture, int x, int y)
{
    return platform::RgbToColour(picture.pixel(x, y));
}

// Crowded systems (piled up, odd and negative coordinates, the galaxy's
// corners and edges), named out of order, sorted by name as a load leaves them.
void FillCrowded(CSystem_List& systems, uint32_t seed)
{
    std::mt19937 random(seed);
    for (int32_t i = 1; i <= 400; ++i) {
        const int spread = i % 3 == 0 ? 1001 : 41;
        int x = static_cast<int>(random() % static_cast<unsigned>(spread)) - spread / 2;
        int y = static_cast<int>(random() % static_cast<unsigned>(spread)) - spread / 2;
        if (i % 11 == 0)
            y = 500 * (i % 2 == 0 ? 1 : -1);
        if (i % 13 == 0)
            x = 500 * (i % 2 == 0 ? 1 : -1);
        const std::string name(1, static_cast<char>('a' + random() % 6));
        systems.Add(i, name.c_str(), "", static_cast<int16_t>(x), static_cast<int16_t>(y));
    }
    systems.SortByName();
}

// The hit test as defined: the first system in list order whose 5 by 5
// square, centred on (250 + x / 2, 250 - y / 2) with the halves truncated,
// holds the pixel.
int32_t DefinedHit(const CSystem_List& systems, int x, int y)
{
    const int dx = x - 250;
    const int dy = 250 - y;
    for (int32_t i = 0; i < systems.GetCount(); ++i) {
        const int hx = systems.GetX(i) / 2;
        const int hy = systems.GetY(i) / 2;
        if (hx - 2 <= dx && dx <= hx + 2 && hy - 2 <= dy && dy <= hy + 2)
            return i;
    }
    return -1;
}

} // namespace

TEST(GalaxyMap, BuildsTheDotsOfEverySystemOnBlack)
{
    CSystem_List systems;
    FillCrowded(systems, 7);
    QImage picture;
    GalaxyMap map(systems, picture);
    map.Build();

    QImage painted(500, 500, QImage::Format_RGB32);
    PaintPixels(0, 0, 500, 500, painted, kBlack);
    for (int32_t i = 0; i < systems.GetCount(); ++i)
        PaintDot(MapColumn(systems.GetX(i)), MapRow(systems.GetY(i)), 1, painted, kRed);
    EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), painted);
}

TEST(GalaxyMap, WorkedExamplesOfThePixelOfASystem)
{
    const std::pair<int, int> columns[] = {{-500, 0}, {-1, 249}, {0, 250}, {1, 250}, {499, 499}, {500, 500}};
    for (const auto& [x, column] : columns)
        EXPECT_EQ(MapColumn(x), column) << x;
    const std::pair<int, int> rows[] = {{500, 0}, {1, 250}, {0, 250}, {-1, 251}, {-499, 500}, {-500, 500}};
    for (const auto& [y, row] : rows)
        EXPECT_EQ(MapRow(y), row) << y;
}

TEST(GalaxyMap, EveryPixelHitsWhatThePlainScanHits)
{
    for (const uint32_t seed : {1234u, 99u}) {
        CSystem_List systems;
        FillCrowded(systems, seed);
        QImage picture;
        GalaxyMap map(systems, picture);
        map.Build();
        for (int y = -4; y < 504; ++y)
            for (int x = -4; x < 504; ++x)
                ASSERT_EQ(map.SystemAt(x, y), DefinedHit(systems, x, y)) << x << "," << y;
    }
}

TEST(GalaxyMap, AnEmptyMapHitsNothing)
{
    CSystem_List systems;
    QImage picture;
    GalaxyMap map(systems, picture);
    map.Build();
    EXPECT_EQ(picture.size(), QSize(500, 500));
    EXPECT_EQ(map.SystemAt(250, 250), -1);
    EXPECT_EQ(Pixel(picture, 250, 250), kBlack);
}

TEST(GalaxyMap, TheHighlightMovesAndItsOldRingTurnsBlack)
{
    // b sits beside a, so that a's rings cut into b's dot.
    CSystem_List systems;
    systems.Add(1, "a", "", 0, 0);
    systems.Add(2, "b", "", 4, 0);
    systems.Add(3, "c", "", 100, 100);
    systems.Add(4, "d", "", -500, 500);
    QImage picture;
    GalaxyMap map(systems, picture);
    map.Build();
    EXPECT_EQ(Pixel(picture, 251, 249), kRed); // b's dot

    map.MoveHighlight(-1, 0);
    EXPECT_EQ(Pixel(picture, 248, 248), kGreen);
    EXPECT_EQ(Pixel(picture, 251, 251), kGreen);
    EXPECT_EQ(Pixel(picture, 249, 249), kRed);
    EXPECT_EQ(Pixel(picture, 251, 249), kGreen);

    // c at column 300, row 200; a's ring turns black, over b's dot too.
    map.MoveHighlight(0, 2);
    EXPECT_EQ(Pixel(picture, 248, 248), kBlack);
    EXPECT_EQ(Pixel(picture, 251, 249), kBlack);
    EXPECT_EQ(Pixel(picture, 250, 250), kRed);
    EXPECT_EQ(Pixel(picture, 298, 198), kGreen);
    EXPECT_EQ(Pixel(picture, 299, 199), kRed);

    // At the corner only the part on the picture is drawn; an index past the
    // end of the list is not read.
    map.MoveHighlight(7, 3);
    EXPECT_EQ(Pixel(picture, 0, 0), kRed);
    EXPECT_EQ(Pixel(picture, 1, 1), kGreen);
    EXPECT_EQ(Pixel(picture, 298, 198), kGreen);
}
