#pragma once

#include "app/MapLabels.h"
#include "search/SystemSearch.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class CSystem_List;

// Map colours (red + 256 * green + 65536 * blue).
inline constexpr int32_t kMapBackgroundColour = 0;
inline constexpr int32_t kSystemDotColour = 500;
inline constexpr int32_t kHighlightColour = 4444444;

// Sets every pixel (c, r) with x0 <= c < x1 and y0 <= r < y1 of the canvas to
// the colour; pixels outside the canvas are left alone.
void PaintPixels(int32_t x0, int32_t y0, int32_t x1, int32_t y1, QImage& canvas, int32_t colour);
// Sets the pixels of the one-pixel line from a to b, both ends included, to
// rgb, as Bresenham steps along it; only the part on the canvas is walked, so
// a segment that runs far off the canvas costs no more than its visible part.
void PaintSegment(QPoint a, QPoint b, QImage& canvas, QRgb rgb);
// The 2r x 2r square whose bottom-right inner corner is (cx, cy).
void PaintDot(int32_t cx, int32_t cy, int32_t r, QImage& canvas, int32_t colour);
// A highlighted system's dot: the green square around the red dot whose
// bottom-right inner corner is (cx, cy); side is the dot's side (DotSide).
void PaintHighlight(int32_t cx, int32_t cy, QImage& canvas, int32_t side = 2);

// Side in pixels of a system's dot at a zoom level: 2 at levels 1 and 2, 3 at
// 4 and 8, 5 from 16 up, so that a close view reads as a star map.
int32_t DotSide(int32_t level);
// The pixels of a dot of that side centred where the 2 x 2 dot whose
// bottom-right inner corner is (cx, cy) lies: for side 2 that very dot.
inline QRect DotBox(int32_t cx, int32_t cy, int32_t side)
{
    return QRect(cx - side / 2, cy - side / 2, side, side);
}

// The overview of the whole galaxy that a zoomed view shows in its
// bottom-right corner: its frame, the ground inside it, the systems and the
// outline of the part in view.
inline constexpr int32_t kOverviewSide = 64;
inline constexpr int32_t kOverviewFrameColour = 128 + 256 * 128 + 65536 * 128;
inline constexpr int32_t kOverviewGroundColour = 24 + 256 * 24 + 65536 * 40;
inline constexpr int32_t kOverviewSystemColour = 150 + 256 * 0 + 65536 * 0;
inline constexpr int32_t kOverviewViewColour = 255 + 256 * 255 + 65536 * 255;

// Galaxy coordinates run from -kGalaxyReach to kGalaxyReach on both axes; the
// map shows them at kGalaxyUnitsPerPixel to a pixel on a kMapSize square
// whose centre pixel, kMapCentre, is the galaxy's origin.
inline constexpr int32_t kGalaxyReach = 500;
inline constexpr int32_t kGalaxyUnitsPerPixel = 2;
inline constexpr int32_t kMapSize = 2 * kGalaxyReach / kGalaxyUnitsPerPixel;
inline constexpr int32_t kMapCentre = kMapSize / 2;

// Map pixel of galaxy coordinates.
inline int32_t MapColumn(int32_t x)
{
    return (x + kGalaxyReach) / kGalaxyUnitsPerPixel;
}
inline int32_t MapRow(int32_t y)
{
    return kMapSize - (y + kGalaxyReach) / kGalaxyUnitsPerPixel;
}

// The zoom levels run from 1 (the whole galaxy on the map) by factors of 2 to
// kMaxZoom, where one galaxy unit is kMaxZoom / kGalaxyUnitsPerPixel pixels.
inline constexpr int32_t kMaxZoom = 32;

// The galaxy map apart from the control that shows it: draws the systems of a
// list as red dots on a picture, moves the green highlight between them and
// finds the system under a map pixel, at any zoom level and view. The picture
// is the one the control shows; the map writes it, and whoever owns the
// control shows the change.
//
// At zoom level 1 the picture is the map drawn once per load, on which the
// highlight moves by painting over it. Zoomed in, the picture shows a window
// of kMapSize pixels square onto the galaxy drawn at the level's scale,
// redrawn at every change; the level-1 map is kept aside meanwhile and still
// follows the highlight, so zooming fully out shows exactly what level 1
// would show. A zoomed view also grows the dots (DotSide), names the systems
// that have room beside their dots (MapLabels) and shows an overview of the
// whole galaxy in its bottom-right corner.
class GalaxyMap final
{
public:
    GalaxyMap(const CSystem_List& systems, QImage& picture);
    // The same, with the highlighted system's index (-1 for none) kept in
    // highlighted, which the owner reads as its own.
    GalaxyMap(const CSystem_List& systems, QImage& picture, int32_t& highlighted);

    // Draws the map of the systems afresh, with no highlight, and indexes
    // them; the zoom level and the view stay as they are.
    void Build();
    // Build, with the drawing and the hit index made on a thread of their
    // own while meanwhile runs here, and then the point index; meanwhile
    // must leave the map and the list of systems as they are.
    void BuildWhile(const std::function<void()>& meanwhile);
    // Index in the list of the first system whose hit square holds map pixel
    // (X, Y) at the current view, or -1. At levels 1 and 2 the square is 5 by
    // 5; from level 4 up it is the dot with 2 pixels all round.
    int32_t SystemAt(int32_t X, int32_t Y) const;
    // Takes the highlight off system from (-1, or an index past the list's
    // end, for none) and puts it on system to.
    void MoveHighlight(int32_t from, int32_t to);

    int32_t Zoom() const { return zoom_; }
    // The pixel of the whole galaxy drawn at the current level that shows at
    // the picture's top-left corner.
    QPoint ViewOrigin() const { return QPoint(originX_, originY_); }
    // Changes the level (clamped to 1..kMaxZoom, a power of 2) keeping the
    // galaxy point under map pixel (X, Y) where it is; false when the level
    // does not change.
    bool ZoomAround(int32_t level, int32_t X, int32_t Y);
    // Moves the view with a pointer that moved by (dx, dy) pixels; the view
    // never leaves the galaxy. False when it did not move.
    bool Pan(int32_t dx, int32_t dy);
    // Moves the view so that system i's dot is on the picture: centred on it
    // when it was off it. False when the view stays.
    bool ShowSystem(int32_t i);

    // Galaxy coordinates under map pixel (X, Y), rounded to the nearest unit:
    // at level 1 exactly (2 (X - 250), 2 (250 - Y)).
    QPoint GalaxyAt(int32_t X, int32_t Y) const;
    // Map pixel of galaxy coordinates (x, y) at the current view: the
    // bottom-right pixel of the dot of a system there, so that
    // PaintDot(p.x(), p.y(), r, ...) centres a mark of 2r pixels on the dot.
    // At level 1 it is (MapColumn(x), MapRow(y)).
    QPoint ScreenPoint(int32_t x, int32_t y) const;
    // Whether a dot whose bottom-right pixel is screen shows, at least in part.
    bool OnPicture(QPoint screen) const;
    // ScreenPoint of system i of the list.
    QPoint SystemPoint(int32_t i) const;
    // The highlighted system, -1 for none.
    int32_t Highlighted() const { return highlighted_; }
    int32_t SystemCount() const;

    // Marks drawn over the map at every level, after the dots and the
    // highlight (for example rings around the systems a search found); an
    // empty function removes them. Redraw draws the picture again after the
    // marks changed; as with every change, the control's owner then shows it.
    void SetOverlay(std::function<void(QImage& picture)> draw);
    void Redraw();

    // Bytes the indexes hold: the hit index of level 1 and the point index.
    size_t IndexBytes() const;
    // Bytes a zoomed view keeps besides: the names' placement and the marks
    // of Find matches.
    size_t ViewBytes() const;

    // Side of a dot at the current level.
    int32_t DotSide() const { return ::DotSide(zoom_); }
    // The names on the current view, in the order they were placed; none at
    // level 1.
    const std::vector<MapLabel>& Labels() const;
    // Systems whose names go before all but the highlighted one's, in this
    // order (for example the stops of a route); redraws.
    void SetRouteStops(std::vector<int32_t> stops);
    // Places of Find matches, whose names go next; redraws.
    void SetFindMatches(std::span<const GalaxyPoint> places);
    // The overview's place on a zoomed picture; empty at level 1.
    QRect OverviewRect() const;
    // Centres the view on the part of the galaxy under overview pixel (X, Y);
    // false when (X, Y) is off the overview or the view stays.
    bool CentreOnOverview(int32_t X, int32_t Y);

private:
    int32_t HitCentreColumn(int32_t i) const;
    int32_t HitCentreRow(int32_t i) const;
    void BuildHitIndex();
    void BuildPointIndex();
    bool PointIndexCurrent() const;
    int32_t ScanForHit(int32_t X, int32_t Y) const;
    int32_t ZoomedSystemAt(int32_t X, int32_t Y) const;
    int32_t HitReach() const;
    int64_t ZoomedColumn(int32_t x) const;
    int64_t ZoomedRow(int32_t y) const;
    void ClampView();
    QImage& LevelOne();
    QImage DrawLevelOne() const;
    void Show();
    void DrawView();
    // The integer points whose dots show on the picture, at least in part.
    struct PointRange
    {
        int32_t u0 = 0;
        int32_t u1 = -1;
        int32_t v0 = 0;
        int32_t v1 = -1;
    };
    PointRange PointsInView() const;
    void DrawDots();
    void PlaceLabels();
    void DrawOverview();
    QRect OverviewInside() const;
    bool FindMatchAt(int32_t u, int32_t v) const;

    const CSystem_List& systems_;
    QImage& picture_;
    // Where the highlight is kept: ownHighlight_ unless the owner keeps it.
    int32_t ownHighlight_ = -1;
    int32_t& highlighted_;
    // The level-1 map while the picture shows something else (a zoomed view,
    // or marks); null while the picture is the level-1 map itself.
    QImage levelOne_;
    bool levelOneAside_ = false;
    // For every map pixel, the first system in list order whose hit square
    // holds it (-1 for none); rebuilt with the map.
    std::vector<int32_t> hitIndex_;
    int32_t hitIndexCount_ = -1;
    // For every integer point of the galaxy, row by row from y = -500, the
    // first system in list order there (-1 for none): a zoomed view and its
    // hit test visit only the points they cover, however many systems the
    // list holds.
    std::vector<int32_t> firstAtPoint_;
    int32_t pointIndexCount_ = -1;
    int32_t zoom_ = 1;
    int32_t originX_ = 0;
    int32_t originY_ = 0;
    std::function<void(QImage&)> overlay_;
    // The dots of the current zoomed view whose names are tried.
    std::vector<MapDot> dots_;
    // Made at the first zoomed view: fonts need the application running.
    std::unique_ptr<MapLabels> labels_;
    std::vector<int32_t> routeStops_;
    // One bit for every integer point of the galaxy, in the point index's
    // order, set where a Find match lies; empty for none.
    std::vector<uint64_t> findPoints_;
    // The overview's systems, drawn at the first zoomed view after a build.
    QImage overview_;
};
