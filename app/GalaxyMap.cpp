#include "app/GalaxyMap.h"

#include "platform/Colour.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// Half the side of a system's hit square.
constexpr int32_t kHitReach = 2;

} // namespace

void PaintPixels(int32_t x0, int32_t y0, int32_t x1, int32_t y1, QImage& canvas, int32_t colour)
{
    // Only the part that lies on the canvas is written.
    const int32_t c0 = std::max(x0, 0);
    const int32_t c1 = std::min(x1, static_cast<int32_t>(canvas.width()));
    const int32_t r0 = std::max(y0, 0);
    const int32_t r1 = std::min(y1, static_cast<int32_t>(canvas.height()));
    if (c0 >= c1 || r0 >= r1)
        return;
    const QRgb rgb = platform::ColourToRgb(colour);
    for (int32_t r = r0; r < r1; ++r) {
        auto* line = reinterpret_cast<QRgb*>(canvas.scanLine(r));
        for (int32_t c = c0; c < c1; ++c)
            line[c] = rgb;
    }
}

void PaintDot(int32_t cx, int32_t cy, int32_t r, QImage& canvas, int32_t colour)
{
    PaintPixels(cx - r, cy - r, cx + r, cy + r, canvas, colour);
}

GalaxyMap::GalaxyMap(const CSystem_List& systems, QImage& picture) : systems_(systems), picture_(picture) {}

void GalaxyMap::Build()
{
    // Every system is the same red dot on black, so the map is the union of
    // the dots: each dot's corner is marked once, however many systems share
    // it, and every pixel is then painted once. This gives the pixels that
    // painting each dot in turn would give, at a cost that does not grow with
    // the systems piling up on the same pixels.
    constexpr int32_t kCorners = kMapSize + 1;
    std::vector<uint8_t> corner(static_cast<size_t>(kCorners) * kCorners, 0);
    const int32_t count = systems_.GetCount();
    for (int32_t i = 0; i < count; ++i)
        corner[static_cast<size_t>(MapRow(systems_.GetY(i))) * kCorners +
               static_cast<size_t>(MapColumn(systems_.GetX(i)))] = 1;

    // A dot with its corner at (c, r) covers columns c - 1 and c of rows
    // r - 1 and r.
    QImage map(kMapSize, kMapSize, QImage::Format_RGB32);
    const QRgb background = platform::ColourToRgb(kMapBackgroundColour);
    const QRgb dot = platform::ColourToRgb(kSystemDotColour);
    for (int32_t r = 0; r < kMapSize; ++r) {
        const uint8_t* const here = corner.data() + static_cast<size_t>(r) * kCorners;
        const uint8_t* const below = here + kCorners;
        auto* line = reinterpret_cast<QRgb*>(map.scanLine(r));
        for (int32_t c = 0; c < kMapSize; ++c)
            line[c] = (here[c] | here[c + 1] | below[c] | below[c + 1]) != 0 ? dot : background;
    }
    picture_ = std::move(map);
    BuildHitIndex();
}

// The hit square's centre is the map centre moved by half the coordinates
// rounded toward zero, where the dot's pixel rounds them down: for a negative
// odd coordinate the square's centre sits one pixel right of (or above) the
// dot's. The hit test has always worked on halved offsets from the centre, and
// the 5 by 5 square still covers the whole 2 by 2 dot, so it is kept: which
// system a click picks where squares overlap stays as it has always been.
int32_t GalaxyMap::HitCentreColumn(int32_t i) const
{
    return kMapCentre + systems_.GetX(i) / kGalaxyUnitsPerPixel;
}

int32_t GalaxyMap::HitCentreRow(int32_t i) const
{
    return kMapCentre - systems_.GetY(i) / kGalaxyUnitsPerPixel;
}

void GalaxyMap::BuildHitIndex()
{
    // The first system in list order at each centre of a hit square, then
    // for each pixel the first of the centres within reach: the smallest
    // index over a 5 by 5 window, taken as a row minimum, then a column one.
    // Centres run from 0 to kMapSize inclusive; a border of empty centres
    // around them lets every window be read whole.
    constexpr int32_t kCentres = kMapSize + 1;
    constexpr int32_t kWindow = 2 * kHitReach + 1;
    constexpr int32_t kSide = kCentres + 2 * kHitReach;
    constexpr uint32_t kNone = UINT32_MAX;
    std::vector<uint32_t> first(static_cast<size_t>(kSide) * kSide, kNone);
    const int32_t count = systems_.GetCount();
    for (int32_t i = count - 1; i >= 0; --i) {
        const int32_t centreX = HitCentreColumn(i);
        const int32_t centreY = HitCentreRow(i);
        first[static_cast<size_t>(centreY + kHitReach) * kSide + static_cast<size_t>(centreX + kHitReach)] =
            static_cast<uint32_t>(i);
    }
    // rows[y][X]: the smallest index on centre row y - kHitReach within reach
    // of column X.
    std::vector<uint32_t> rows(static_cast<size_t>(kSide) * kMapSize);
    for (size_t y = 0; y < static_cast<size_t>(kSide); ++y) {
        const uint32_t* const in = first.data() + y * kSide;
        uint32_t* const out = rows.data() + y * kMapSize;
        for (size_t X = 0; X < static_cast<size_t>(kMapSize); ++X) {
            uint32_t smallest = in[X];
            for (size_t d = 1; d < static_cast<size_t>(kWindow); ++d)
                smallest = std::min(smallest, in[X + d]);
            out[X] = smallest;
        }
    }
    // kNone becomes -1, the index of no system.
    hitIndex_.resize(static_cast<size_t>(kMapSize) * kMapSize);
    for (size_t Y = 0; Y < static_cast<size_t>(kMapSize); ++Y) {
        int32_t* const out = hitIndex_.data() + Y * kMapSize;
        for (size_t X = 0; X < static_cast<size_t>(kMapSize); ++X) {
            uint32_t smallest = rows[Y * kMapSize + X];
            for (size_t d = 1; d < static_cast<size_t>(kWindow); ++d)
                smallest = std::min(smallest, rows[(Y + d) * kMapSize + X]);
            out[X] = static_cast<int32_t>(smallest);
        }
    }
    hitIndexCount_ = count;
}

int32_t GalaxyMap::ScanForHit(int32_t X, int32_t Y) const
{
    // 64 bits: a point far off the map must not overflow the distances.
    const int32_t count = systems_.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const int64_t dx = int64_t{X} - HitCentreColumn(i);
        const int64_t dy = int64_t{Y} - HitCentreRow(i);
        if (-kHitReach <= dx && dx <= kHitReach && -kHitReach <= dy && dy <= kHitReach)
            return i;
    }
    return -1;
}

int32_t GalaxyMap::SystemAt(int32_t X, int32_t Y) const
{
    // The index answers for a point on the map once the map of the current
    // catalogue is built. The plain scan in list order, which gives the same
    // answers, is needed for a point off the map (while a button is held the
    // map keeps getting movements past its edges, and a square near an edge
    // reaches past it) and for a catalogue changed since the last map.
    if (hitIndexCount_ == systems_.GetCount() && X >= 0 && X < kMapSize && Y >= 0 && Y < kMapSize)
        return hitIndex_[static_cast<size_t>(Y) * kMapSize + static_cast<size_t>(X)];
    return ScanForHit(X, Y);
}

void GalaxyMap::MoveHighlight(int32_t from, int32_t to)
{
    // The ring that clears the old highlight paints over whatever lay under
    // it, neighbouring dots included; those are not redrawn.
    const int32_t count = systems_.GetCount();
    if (from != -1 && from < count) {
        const int32_t column = MapColumn(systems_.GetX(from));
        const int32_t row = MapRow(systems_.GetY(from));
        PaintDot(column, row, 2, picture_, kMapBackgroundColour);
        PaintDot(column, row, 1, picture_, kSystemDotColour);
    }
    const int32_t column = MapColumn(systems_.GetX(to));
    const int32_t row = MapRow(systems_.GetY(to));
    PaintDot(column, row, 2, picture_, kHighlightColour);
    PaintDot(column, row, 1, picture_, kSystemDotColour);
}
