#pragma once

#include "catalogue/CSystem.h"

#include <QImage>

#include <cstdint>
#include <vector>

// Map colours (red + 256 * green + 65536 * blue).
inline constexpr int32_t kMapBackgroundColour = 0;
inline constexpr int32_t kSystemDotColour = 500;
inline constexpr int32_t kHighlightColour = 4444444;

// Sets every pixel (c, r) with x0 <= c < x1 and y0 <= r < y1 of the canvas to
// the colour; pixels outside the canvas are left alone.
void PaintPixels(int32_t x0, int32_t y0, int32_t x1, int32_t y1, QImage& canvas, int32_t colour);
// The 2r x 2r square whose bottom-right inner corner is (cx, cy).
void PaintDot(int32_t cx, int32_t cy, int32_t r, QImage& canvas, int32_t colour);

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

// The galaxy map apart from the control that shows it: draws the systems of a
// list as red dots on a picture, moves the green highlight between them and
// finds the system under a map pixel. The picture is the one the control
// shows; the map writes it, and whoever owns the control shows the change.
class GalaxyMap final
{
public:
    GalaxyMap(const CSystem_List& systems, QImage& picture);

    // Draws the map of the systems afresh, with no highlight, and indexes
    // their hit squares.
    void Build();
    // Index in the list of the first system whose 5 by 5 hit square holds
    // map pixel (X, Y), or -1.
    int32_t SystemAt(int32_t X, int32_t Y) const;
    // Takes the highlight off system from (-1, or an index past the list's
    // end, for none) and puts it on system to.
    void MoveHighlight(int32_t from, int32_t to);

private:
    int32_t HitCentreColumn(int32_t i) const;
    int32_t HitCentreRow(int32_t i) const;
    void BuildHitIndex();
    int32_t ScanForHit(int32_t X, int32_t Y) const;

    const CSystem_List& systems_;
    QImage& picture_;
    // For every map pixel, the first system in list order whose hit square
    // holds it (-1 for none); rebuilt with the map.
    std::vector<int32_t> hitIndex_;
    int32_t hitIndexCount_ = -1;
};
