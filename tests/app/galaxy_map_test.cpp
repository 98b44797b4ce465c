// The galaxy map on its own, over a systems list and a picture, without the
// main window: the picture it builds, the system a pixel hits, the highlight
// it moves, and the names, grown dots and overview of a zoomed view.
#include "app/GalaxyMap.h"
#include "catalogue/CSystem.h"
#include "platform/Colour.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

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

// Drawn beside other work, at level 1 and zoomed in, the map is the one a
// plain build gives, and hits the same systems.
TEST(GalaxyMap, ABuildBesideOtherWorkGivesThePlainBuildsMap)
{
    CSystem_List systems;
    FillCrowded(systems, 31);
    for (const int32_t level : {1, 4}) {
        QImage plainPicture;
        GalaxyMap plain(systems, plainPicture);
        plain.ZoomAround(level, 120, 300);
        plain.Build();
        QImage picture;
        GalaxyMap map(systems, picture);
        map.ZoomAround(level, 120, 300);
        map.Build();
        map.MoveHighlight(-1, 0);
        int32_t namesRead = 0;
        map.BuildWhile([&] {
            for (int32_t i = 0; i < systems.GetCount(); ++i)
                namesRead += systems.GetName(i) != nullptr ? 1 : 0;
        });
        EXPECT_EQ(namesRead, systems.GetCount());
        ASSERT_EQ(picture, plainPicture) << level;
        for (int y = -4; y < 504; ++y)
            for (int x = -4; x < 504; ++x)
                ASSERT_EQ(map.SystemAt(x, y), plain.SystemAt(x, y)) << level << ": " << x << "," << y;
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

// The pixels of the line from a to b, one a step along the longer axis, the
// other coordinate rounded half up, each worked out on its own.
std::vector<QPoint> LinePixels(QPoint a, QPoint b)
{
    const int64_t dx = b.x() - a.x();
    const int64_t dy = b.y() - a.y();
    const int64_t run = std::max(std::abs(dx), std::abs(dy));
    std::vector<QPoint> pixels;
    for (int64_t i = 0; i <= run; ++i) {
        const auto along = [&](int64_t d) {
            const int64_t q = run == 0 ? 0 : (2 * i * std::abs(d) + run) / (2 * run);
            return static_cast<int>(d < 0 ? -q : q);
        };
        pixels.emplace_back(a.x() + along(dx), a.y() + along(dy));
    }
    return pixels;
}

TEST(GalaxyMap, ASegmentPaintsTheLinesPixelsThatAreOnTheCanvasAndNoOthers)
{
    struct Case
    {
        QPoint a;
        QPoint b;
    };
    const Case cases[] = {
        {{10, 10}, {10, 10}},        // a point
        {{0, 0}, {99, 99}},          // corner to corner
        {{99, 0}, {0, 99}},          // the other diagonal
        {{5, 90}, {95, 12}},         // shallow, rising
        {{50, -40}, {53, 140}},      // steep, through from top to bottom
        {{120, 50}, {-30, 51}},      // in from the right, out at the left
        {{-20000, 37}, {20000, 61}}, // a leg of a far zoomed view
        {{60, 250}, {-180, -300}},   // in and out through the left side
        {{-300, -300}, {-10, -5}},   // wholly off the canvas
        {{100, 0}, {100, 99}},       // one column right of it
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // And legs of every slope, from near and far.
    std::mt19937 random(11);
    for (const int reach : {150, 3000}) {
        std::uniform_int_distribution<int> any(-reach, reach);
        for (int k = 0; k < 100; ++k)
            all.push_back({{any(random), any(random)}, {any(random), any(random)}});
    }
    for (const Case& c : all) {
        QImage canvas(100, 100, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(0);
        QImage expected = canvas;
        PaintSegment(c.a, c.b, canvas, 0xFFFFFF00);
        for (const QPoint p : LinePixels(c.a, c.b))
            if (expected.rect().contains(p))
                expected.setPixel(p, 0xFFFFFF00);
        EXPECT_EQ(canvas, expected) << c.a.x() << "," << c.a.y() << " to " << c.b.x() << "," << c.b.y();
    }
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

namespace {

// The view reached from level 1 by zooming to level around map pixel
// anchor, then moving it by pan pixels.
struct View
{
    int32_t level;
    QPoint anchor;
    QPoint pan;
};

void Open(GalaxyMap& map, const View& view)
{
    map.ZoomAround(1, kMapCentre, kMapCentre);
    map.ZoomAround(view.level, view.anchor.x(), view.anchor.y());
    map.Pan(view.pan.x(), view.pan.y());
}

// The dot sides and hit squares of the levels: a dot's pixels run from
// first to last around its corner pixel, its hit square from -reach to reach.
struct Growth
{
    int32_t level;
    int32_t first;
    int32_t last;
    int32_t reach;
};
const Growth kGrowth[] = {{2, -1, 0, 2}, {4, -1, 1, 3}, {8, -1, 1, 3}, {16, -2, 2, 4}, {32, -2, 2, 4}};

const Growth& GrowthAt(int32_t level)
{
    for (const Growth& g : kGrowth)
        if (g.level == level)
            return g;
    return kGrowth[0];
}

// What the picture must show at the map's view: black, every system's dot at
// its map pixel in list order, grown as the level says, and the highlighted
// one's green ring.
QImage Expected(const GalaxyMap& map, const CSystem_List& systems, int32_t highlighted)
{
    const Growth& g = GrowthAt(map.Zoom());
    QImage expected(500, 500, QImage::Format_RGB32);
    PaintPixels(0, 0, 500, 500, expected, kBlack);
    const auto paint = [&](int32_t i, int32_t ring, int32_t colour) {
        const QPoint at = map.ScreenPoint(systems.GetX(i), systems.GetY(i));
        PaintPixels(at.x() + g.first - ring, at.y() + g.first - ring, at.x() + g.last + 1 + ring,
                    at.y() + g.last + 1 + ring, expected, colour);
    };
    for (int32_t i = 0; i < systems.GetCount(); ++i)
        paint(i, 0, kRed);
    if (highlighted != -1) {
        paint(highlighted, 1, kGreen);
        paint(highlighted, 0, kRed);
    }
    return expected;
}

// The zoomed picture is the expected one, apart from the overview and the
// names: every pixel of a name's box is black or the names' colour, over no
// dot, and that colour shows nowhere else.
testing::AssertionResult ShowsView(const QImage& shown, const QImage& expected, const GalaxyMap& map)
{
    const QImage picture = shown.convertToFormat(QImage::Format_RGB32);
    const QRect overview = map.OverviewRect();
    const std::vector<MapLabel>& labels = map.Labels();
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x) {
            if (overview.contains(x, y))
                continue;
            const int32_t want = Pixel(expected, x, y);
            const int32_t got = Pixel(picture, x, y);
            const bool named = std::any_of(labels.begin(), labels.end(),
                                           [&](const MapLabel& label) { return label.box.contains(x, y); });
            const bool right =
                named ? want == kBlack && (got == kBlack || got == kMapLabelColour) : got == want;
            if (!right)
                return testing::AssertionFailure() << "pixel " << x << "," << y << " is " << got << ", not "
                                                   << want << (named ? " (in a name)" : "");
        }
    return testing::AssertionSuccess();
}

// The zoomed hit as defined: the first system in list order whose dot's map
// pixel lies within the level's reach of the pointer on both axes. points:
// the systems near the picture in list order, with their map pixels.
int32_t ZoomedHit(const std::vector<std::pair<int32_t, QPoint>>& points, int32_t reach, int X, int Y)
{
    for (const auto& [i, at] : points)
        if (std::abs(at.x() - X) <= reach && std::abs(at.y() - Y) <= reach)
            return i;
    return -1;
}

const View kViews[] = {
    {2, {250, 250}, {0, 0}},       {2, {0, 0}, {0, 0}},        {4, {499, 499}, {0, 0}},
    {8, {123, 321}, {37, -55}},    {16, {400, 60}, {-3, 9}},   {32, {250, 250}, {0, 0}},
    {32, {0, 499}, {-2000, 5000}}, {32, {250, 250}, {17, 23}},
};

} // namespace

TEST(GalaxyMapZoom, PointerPixelsAndGalaxyCoordinatesConvertBothWays)
{
    CSystem_List systems;
    QImage picture;
    GalaxyMap map(systems, picture);
    map.Build();
    const struct
    {
        View view;
        QPoint origin;  // the view's top-left pixel in the zoomed galaxy
        QPoint pointer; // a map pixel
        QPoint galaxy;  // the galaxy coordinates under it
        QPoint back;    // the map pixel of those coordinates
    } cases[] = {
        // Level 1: 2 (X - 250), 2 (250 - Y), and the pixel of a system.
        {{1, {250, 250}, {0, 0}}, {0, 0}, {250, 250}, {0, 0}, {250, 250}},
        {{1, {250, 250}, {0, 0}}, {0, 0}, {0, 0}, {-500, 500}, {0, 0}},
        {{1, {250, 250}, {0, 0}}, {0, 0}, {499, 499}, {498, -498}, {499, 499}},
        {{1, {250, 250}, {0, 0}}, {0, 0}, {251, 249}, {2, 2}, {251, 249}},
        // Level 2 around the centre: one unit a pixel.
        {{2, {250, 250}, {0, 0}}, {250, 250}, {250, 250}, {0, 0}, {250, 250}},
        {{2, {250, 250}, {0, 0}}, {250, 250}, {0, 0}, {-250, 250}, {0, 0}},
        {{2, {250, 250}, {0, 0}}, {250, 250}, {499, 499}, {249, -249}, {499, 499}},
        // Level 4 at the bottom-right corner: the pointer's point stays.
        {{4, {499, 499}, {0, 0}}, {1497, 1497}, {499, 499}, {498, -498}, {499, 499}},
        {{4, {499, 499}, {0, 0}}, {1497, 1497}, {0, 0}, {249, -249}, {1, 1}},
        // Level 32, the top-left corner of the galaxy: 16 pixels a unit,
        // rounded to the nearest unit.
        {{32, {0, 0}, {0, 0}}, {0, 0}, {0, 0}, {-500, 500}, {0, 0}},
        {{32, {0, 0}, {0, 0}}, {0, 0}, {7, 8}, {-500, 499}, {0, 16}},
        {{32, {0, 0}, {0, 0}}, {0, 0}, {499, 499}, {-469, 469}, {496, 496}},
        // Level 32 dragged as far as it goes: the view stops at the galaxy's
        // bottom-right edge.
        {{32, {250, 250}, {-100000, -100000}}, {15500, 15500}, {499, 499}, {500, -500}, {500, 500}},
        {{32, {250, 250}, {-100000, -100000}}, {15500, 15500}, {0, 0}, {469, -469}, {4, 4}},
        // And dragged the other way, past the top-left edge.
        {{16, {250, 250}, {100000, 100000}}, {0, 0}, {8, 8}, {-499, 499}, {8, 8}},
    };
    for (const auto& c : cases) {
        Open(map, c.view);
        SCOPED_TRACE(testing::Message()
                     << "level " << c.view.level << " pointer " << c.pointer.x() << "," << c.pointer.y());
        EXPECT_EQ(map.Zoom(), c.view.level);
        EXPECT_EQ(map.ViewOrigin(), c.origin);
        EXPECT_EQ(map.GalaxyAt(c.pointer.x(), c.pointer.y()), c.galaxy);
        EXPECT_EQ(map.ScreenPoint(c.galaxy.x(), c.galaxy.y()), c.back);
    }
    // At level 1 every pixel reads as defined and every point lands on its
    // system's pixel.
    Open(map, {1, {250, 250}, {0, 0}});
    for (int v = -500; v <= 500; ++v) {
        ASSERT_EQ(map.GalaxyAt(v, v), QPoint(2 * (v - 250), 2 * (250 - v)));
        ASSERT_EQ(map.ScreenPoint(v, v), QPoint(MapColumn(v), MapRow(v)));
    }
}

TEST(GalaxyMapZoom, ZoomingKeepsThePointUnderThePointer)
{
    CSystem_List systems;
    QImage picture;
    GalaxyMap map(systems, picture);
    map.Build();
    const QPoint pointer(137, 411);
    const QPoint before = map.GalaxyAt(pointer.x(), pointer.y());
    for (int32_t level = 2; level <= kMaxZoom; level *= 2) {
        ASSERT_TRUE(map.ZoomAround(level, pointer.x(), pointer.y()));
        EXPECT_EQ(map.GalaxyAt(pointer.x(), pointer.y()), before) << level;
    }
    EXPECT_FALSE(map.ZoomAround(64, pointer.x(), pointer.y()));
    EXPECT_EQ(map.Zoom(), kMaxZoom);
    EXPECT_TRUE(map.ZoomAround(1, pointer.x(), pointer.y()));
    EXPECT_EQ(map.ViewOrigin(), QPoint(0, 0));
    EXPECT_FALSE(map.Pan(40, 40));
}

TEST(GalaxyMapZoom, EveryLevelDrawsTheSystemsInViewAtTheirZoomedPixels)
{
    CSystem_List systems;
    FillCrowded(systems, 5);
    QImage picture;
    GalaxyMap map(systems, picture);
    map.Build();
    map.MoveHighlight(-1, 17);
    for (const View& view : kViews) {
        Open(map, view);
        SCOPED_TRACE(testing::Message() << "level " << view.level);
        EXPECT_TRUE(ShowsView(picture, Expected(map, systems, 17), map));
    }
}

TEST(GalaxyMapZoom, EveryPixelHitsTheFirstSystemWhoseZoomedDotIsWithinReach)
{
    CSystem_List systems;
    FillCrowded(systems, 11);
    QImage picture;
    GalaxyMap map(systems, picture);
    map.Build();
    for (const View& view : kViews) {
        Open(map, view);
        std::vector<std::pair<int32_t, QPoint>> points;
        for (int32_t i = 0; i < systems.GetCount(); ++i) {
            const QPoint at = map.ScreenPoint(systems.GetX(i), systems.GetY(i));
            if (at.x() >= -10 && at.x() <= 510 && at.y() >= -10 && at.y() <= 510)
                points.emplace_back(i, at);
        }
        for (int y = -3; y < 503; ++y)
            for (int x = -3; x < 503; ++x)
                ASSERT_EQ(map.SystemAt(x, y), ZoomedHit(points, GrowthAt(view.level).reach, x, y))
                    << "level " << view.level << " at " << x << "," << y;
    }
}

TEST(GalaxyMapZoom, ZoomingFullyOutShowsTheLevelOneMapWithItsHighlight)
{
    // The same highlight moves on a map that never zooms, and on one that
    // zooms in and out between them.
    CSystem_List systems;
    FillCrowded(systems, 3);
    QImage plainPicture;
    GalaxyMap plain(systems, plainPicture);
    plain.Build();
    QImage picture;
    GalaxyMap map(systems, picture);
    map.Build();

    plain.MoveHighlight(-1, 4);
    map.MoveHighlight(-1, 4);
    map.ZoomAround(8, 100, 100);
    plain.MoveHighlight(4, 9);
    map.MoveHighlight(4, 9);
    map.Pan(30, -70);
    map.ZoomAround(2, 250, 250);
    map.ZoomAround(1, 250, 250);
    EXPECT_EQ(picture, plainPicture);
    EXPECT_EQ(map.SystemAt(MapColumn(systems.GetX(9)), MapRow(systems.GetY(9))),
              plain.SystemAt(MapColumn(systems.GetX(9)), MapRow(systems.GetY(9))));
}

TEST(GalaxyMapZoom, ShowingASystemOffTheViewCentresIt)
{
    CSystem_List systems;
    systems.Add(1, "near", "", 0, 0);
    systems.Add(2, "far", "", 400, -300);
    QImage picture;
    GalaxyMap map(systems, picture);
    map.Build();
    EXPECT_FALSE(map.ShowSystem(1)); // level 1 shows everything
    map.ZoomAround(8, 250, 250);
    EXPECT_FALSE(map.ShowSystem(0));
    const QPoint origin = map.ViewOrigin();
    EXPECT_TRUE(map.ShowSystem(1));
    EXPECT_EQ(map.ScreenPoint(400, -300), QPoint(kMapCentre, kMapCentre));
    EXPECT_NE(map.ViewOrigin(), origin);
    // Near the galaxy's edge the view stops at the edge with the system on it.
    systems.Add(3, "edge", "", -500, 500);
    map.Build();
    EXPECT_TRUE(map.ShowSystem(2));
    EXPECT_EQ(map.ViewOrigin(), QPoint(0, 0));
    EXPECT_TRUE(map.OnPicture(map.ScreenPoint(-500, 500)));
}

TEST(GalaxyMapZoom, ARebuildKeepsTheLevelAndTheView)
{
    CSystem_List systems;
    FillCrowded(systems, 8);
    QImage picture;
    GalaxyMap map(systems, picture);
    map.Build();
    map.ZoomAround(16, 300, 120);
    map.Pan(-45, 12);
    map.MoveHighlight(-1, 3);
    const QPoint origin = map.ViewOrigin();
    map.Build();
    EXPECT_EQ(map.Zoom(), 16);
    EXPECT_EQ(map.ViewOrigin(), origin);
    EXPECT_TRUE(ShowsView(picture, Expected(map, systems, -1), map));
}

TEST(GalaxyMapZoom, MarksAreDrawnOverTheMapAndLeaveTheLevelOneMapAlone)
{
    CSystem_List systems;
    systems.Add(1, "a", "", 100, 100);
    QImage picture;
    GalaxyMap map(systems, picture);
    map.Build();
    const QImage levelOne = picture;
    constexpr int32_t kCyan = 0xFFFF00;
    map.SetOverlay([&map](QImage& view) {
        const QPoint at = map.ScreenPoint(100, 100);
        PaintPixels(at.x() - 4, at.y() - 4, at.x() + 4, at.y() - 3, view, kCyan);
    });
    EXPECT_EQ(Pixel(picture, 296, 196), kCyan);
    map.ZoomAround(4, 250, 250);
    const QPoint at = map.ScreenPoint(100, 100);
    EXPECT_EQ(Pixel(picture, at.x() - 4, at.y() - 4), kCyan);
    EXPECT_EQ(Pixel(picture, at.x(), at.y()), kRed);
    map.ZoomAround(1, 250, 250);
    map.SetOverlay({});
    EXPECT_EQ(picture, levelOne);
}

TEST(GalaxyMapZoom, AListChangedSinceTheLastBuildIsScannedNotIndexed)
{
    // While a web update refills the list, the map still gets events.
    CSystem_List systems;
    FillCrowded(systems, 4);
    QImage picture;
    GalaxyMap map(systems, picture);
    map.Build();
    map.MoveHighlight(-1, 5);
    map.ZoomAround(4, 250, 250);
    systems.Clear();
    EXPECT_EQ(map.SystemAt(250, 250), -1);
    map.Redraw();
    EXPECT_TRUE(ShowsView(picture, Expected(map, systems, -1), map));
    systems.Add(1, "new", "", 3, -2);
    const QPoint at = map.ScreenPoint(3, -2);
    EXPECT_EQ(map.SystemAt(at.x() + 3, at.y() - 3), 0);
    map.Redraw();
    EXPECT_TRUE(ShowsView(picture, Expected(map, systems, -1), map));
}

TEST(GalaxyMapZoom, DotsHighlightsAndHitSquaresGrowWithTheLevel)
{
    // One system at the origin, at the middle of every view, highlighted.
    CSystem_List systems;
    systems.Add(1, "o", "", 0, 0);
    QImage picture;
    GalaxyMap map(systems, picture);
    map.Build();
    map.MoveHighlight(-1, 0);
    for (const Growth& g : kGrowth) {
        Open(map, {g.level, {250, 250}, {0, 0}});
        SCOPED_TRACE(testing::Message() << "level " << g.level);
        const QPoint at = map.ScreenPoint(0, 0);
        ASSERT_EQ(at, QPoint(250, 250));
        EXPECT_EQ(map.DotSide(), g.last - g.first + 1);
        // Along the middle row: green ring, red dot, green ring, black.
        EXPECT_EQ(Pixel(picture, at.x() + g.first - 2, at.y()), kBlack);
        EXPECT_EQ(Pixel(picture, at.x() + g.first - 1, at.y()), kGreen);
        EXPECT_EQ(Pixel(picture, at.x() + g.first, at.y() + g.first), kRed);
        EXPECT_EQ(Pixel(picture, at.x() + g.last, at.y() + g.last), kRed);
        EXPECT_EQ(Pixel(picture, at.x() + g.last + 1, at.y() + g.last), kGreen);
        EXPECT_EQ(Pixel(picture, at.x() + g.last, at.y() + g.last + 1), kGreen);
        EXPECT_EQ(Pixel(picture, at.x() + g.last + 2, at.y()), kBlack);
        // The hit square reaches exactly reach pixels every way.
        for (const int d : {-g.reach, g.reach}) {
            EXPECT_EQ(map.SystemAt(at.x() + d, at.y() + d), 0) << d;
            EXPECT_EQ(map.SystemAt(at.x() + d + (d > 0 ? 1 : -1), at.y()), -1) << d;
            EXPECT_EQ(map.SystemAt(at.x(), at.y() + d + (d > 0 ? 1 : -1)), -1) << d;
        }
    }
}

namespace {

// A small catalogue for the names, in list (name) order:
//   0 Alpha (0, 0) and 1 Beta (4, 0): Beta's dot sits where Alpha's name
//     would go until the level spreads them apart;
//   2 Delta (100, 104) and 3 Gamma (100, 100): at level 4 their names would
//     overlap, so only one of them is named;
//   4 Rim (-247, 0): at level 2 centred, at the left edge, with room;
//   5 Zed (249, 0): at level 2 centred, at the right edge, without.
void FillNamed(CSystem_List& systems)
{
    systems.Add(1, "Alpha", "", 0, 0);
    systems.Add(2, "Beta", "", 4, 0);
    systems.Add(3, "Delta", "", 100, 104);
    systems.Add(4, "Gamma", "", 100, 100);
    systems.Add(5, "Rim", "", -247, 0);
    systems.Add(6, "Zed", "", 249, 0);
    systems.SortByName();
}

std::vector<std::string> Named(const GalaxyMap& map, const CSystem_List& systems)
{
    std::vector<std::string> names;
    for (const MapLabel& label : map.Labels())
        names.emplace_back(systems.GetName(label.system));
    std::sort(names.begin(), names.end());
    return names;
}

bool SameLabels(const std::vector<MapLabel>& a, const std::vector<MapLabel>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const MapLabel& x, const MapLabel& y) {
        return x.system == y.system && x.box == y.box;
    });
}

} // namespace

TEST(GalaxyMapLabels, NamesGoBesideTheirDotsOverNothingElseInPriorityOrder)
{
    CSystem_List systems;
    FillNamed(systems);
    const GalaxyPoint gamma{100, 100};
    const struct
    {
        View view;
        int32_t highlighted;
        std::vector<int32_t> stops;
        bool findGamma;
        std::vector<std::string> named;
    } cases[] = {
        {{1, {250, 250}, {0, 0}}, -1, {}, false, {}},
        // Level 2 around the origin: Beta blocks Alpha, Zed has no room.
        {{2, {250, 250}, {0, 0}}, -1, {}, false, {"Beta", "Delta", "Rim"}},
        // Level 4 around Delta and Gamma: the first in list order wins,
        // unless the other is highlighted, a route stop or a Find match;
        // Beta still blocks Alpha.
        {{4, {300, 199}, {0, 0}}, -1, {}, false, {"Beta", "Delta"}},
        {{4, {300, 199}, {0, 0}}, 3, {}, false, {"Beta", "Gamma"}},
        {{4, {300, 199}, {0, 0}}, -1, {3}, false, {"Beta", "Gamma"}},
        {{4, {300, 199}, {0, 0}}, -1, {}, true, {"Beta", "Gamma"}},
        {{4, {300, 199}, {0, 0}}, 2, {3}, true, {"Beta", "Delta"}},
        {{4, {300, 199}, {0, 0}}, -1, {4, 3}, false, {"Beta", "Gamma"}},
        // Far enough in, both pairs have room.
        {{32, {250, 250}, {0, 0}}, -1, {}, false, {"Alpha", "Beta"}},
        {{32, {300, 199}, {0, 0}}, -1, {}, false, {"Delta", "Gamma"}},
    };
    for (const auto& c : cases) {
        QImage picture;
        GalaxyMap map(systems, picture);
        map.Build();
        if (c.highlighted != -1)
            map.MoveHighlight(-1, c.highlighted);
        map.SetRouteStops(c.stops);
        if (c.findGamma)
            map.SetFindMatches(std::span<const GalaxyPoint>(&gamma, 1));
        Open(map, c.view);
        SCOPED_TRACE(testing::Message() << "level " << c.view.level << " highlighted " << c.highlighted);
        EXPECT_EQ(Named(map, systems), c.named);

        const std::vector<MapLabel> labels = map.Labels();
        for (size_t k = 0; k < labels.size(); ++k) {
            const QRect box = labels[k].box;
            const QPoint at = map.SystemPoint(labels[k].system);
            // Just right of its own dot (or green ring), vertically about it.
            const int32_t gap = box.left() - (at.x() + GrowthAt(c.view.level).last);
            EXPECT_TRUE(gap == 3 || (labels[k].system == c.highlighted && gap == 4)) << gap;
            EXPECT_LE(std::abs(box.center().y() - at.y()), 2);
            EXPECT_TRUE(QRect(0, 0, 500, 500).contains(box));
            for (size_t other = k + 1; other < labels.size(); ++other)
                EXPECT_FALSE(box.intersects(labels[other].box));
            for (int32_t i = 0; i < systems.GetCount(); ++i) {
                const QPoint dot = map.SystemPoint(i);
                const QRect dotBox = DotBox(dot.x(), dot.y(), map.DotSide());
                EXPECT_FALSE(box.intersects(dotBox)) << systems.GetName(i);
            }
        }
        EXPECT_TRUE(ShowsView(picture, Expected(map, systems, c.highlighted), map));

        // The same names again after a repaint, and after a pan away and back.
        map.Redraw();
        EXPECT_TRUE(SameLabels(map.Labels(), labels));
        if (c.view.level > 1) {
            map.Pan(-173, 91);
            map.Pan(173, -91);
            EXPECT_TRUE(SameLabels(map.Labels(), labels));
        }
    }
}

TEST(GalaxyMapZoom, TheOverviewOutlinesTheViewAndCentresIt)
{
    CSystem_List systems;
    FillCrowded(systems, 2);
    QImage picture;
    GalaxyMap map(systems, picture);
    map.Build();
    EXPECT_TRUE(map.OverviewRect().isEmpty());
    EXPECT_FALSE(map.CentreOnOverview(470, 470));

    // Level 2 over the top-left quarter: the outline's corners are a quarter
    // of the way across the overview's inside (62 pixels).
    map.ZoomAround(2, 0, 0);
    const QRect frame = map.OverviewRect();
    EXPECT_EQ(frame, QRect(432, 432, 64, 64));
    EXPECT_EQ(Pixel(picture, frame.left(), frame.top()), kOverviewFrameColour);
    EXPECT_EQ(Pixel(picture, frame.left() + 1, frame.top() + 1), kOverviewViewColour);
    EXPECT_EQ(Pixel(picture, frame.left() + 31, frame.top() + 31), kOverviewViewColour);
    EXPECT_NE(Pixel(picture, frame.left() + 16, frame.top() + 16), kOverviewViewColour);
    EXPECT_NE(Pixel(picture, frame.left() + 32, frame.top() + 32), kOverviewViewColour);

    // A click on its middle centres the view on the galaxy's middle, to
    // within the patch of galaxy one overview pixel stands for.
    EXPECT_TRUE(map.CentreOnOverview(frame.left() + 32, frame.top() + 32));
    const QPoint middle = map.GalaxyAt(kMapCentre, kMapCentre);
    EXPECT_LE(std::abs(middle.x()), 16);
    EXPECT_LE(std::abs(middle.y()), 16);
    EXPECT_FALSE(map.CentreOnOverview(frame.left() - 1, frame.top()));
}

int main(int argc, char** argv)
{
    // The names need the fonts of a running application.
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
