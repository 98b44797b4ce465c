#include "app/GalaxyMap.h"

#include "catalogue/CSystem.h"
#include "common/RunInTwo.h"
#include "platform/Colour.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// Half the side of a system's hit square.
constexpr int32_t kHitReach = 2;

// Integer points of the galaxy along one axis.
constexpr int32_t kPoints = 2 * kGalaxyReach + 1;

int64_t FloorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int64_t CeilDiv(int64_t a, int64_t b)
{
    return -FloorDiv(-a, b);
}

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

void PaintHighlight(int32_t cx, int32_t cy, QImage& canvas)
{
    PaintDot(cx, cy, 2, canvas, kHighlightColour);
    PaintDot(cx, cy, 1, canvas, kSystemDotColour);
}

GalaxyMap::GalaxyMap(const CSystem_List& systems, QImage& picture)
    : GalaxyMap(systems, picture, ownHighlight_)
{
}

GalaxyMap::GalaxyMap(const CSystem_List& systems, QImage& picture, int32_t& highlighted)
    : systems_(systems), picture_(picture), highlighted_(highlighted)
{
    highlighted_ = -1;
}

void GalaxyMap::Build()
{
    LevelOne() = DrawLevelOne();
    highlighted_ = -1;
    BuildHitIndex();
    BuildPointIndex();
    Show();
}

void GalaxyMap::BuildWhile(const std::function<void()>& meanwhile)
{
    // The drawing goes to a picture of its own, and only the map's own
    // operations read the indexes: the two sides share nothing but the list.
    QImage drawn;
    const auto draw = [this, &drawn] {
        drawn = DrawLevelOne();
        BuildHitIndex();
        BuildPointIndex();
    };
    RunInTwo([&](unsigned part) {
        if (part == 0)
            meanwhile();
        else
            draw();
    });
    LevelOne() = std::move(drawn);
    highlighted_ = -1;
    Show();
}

QImage GalaxyMap::DrawLevelOne() const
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
    return map;
}

void GalaxyMap::BuildPointIndex()
{
    firstAtPoint_.assign(static_cast<size_t>(kPoints) * kPoints, -1);
    const int32_t count = systems_.GetCount();
    for (int32_t i = count - 1; i >= 0; --i)
        firstAtPoint_[static_cast<size_t>(systems_.GetY(i) + kGalaxyReach) * kPoints +
                      static_cast<size_t>(systems_.GetX(i) + kGalaxyReach)] = i;
    pointIndexCount_ = count;
}

// While a web update refills the list, events can still reach the map: an
// index whose count no longer matches the list may name records that are
// gone, so the plain scans answer then.
bool GalaxyMap::PointIndexCurrent() const
{
    return pointIndexCount_ == systems_.GetCount();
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
    if (zoom_ != 1)
        return ZoomedSystemAt(X, Y);
    // The index answers for a point on the map once the map of the current
    // catalogue is built. The plain scan in list order, which gives the same
    // answers, is needed for a point off the map (while a button is held the
    // map keeps getting movements past its edges, and a square near an edge
    // reaches past it) and for a catalogue changed since the last map.
    if (hitIndexCount_ == systems_.GetCount() && X >= 0 && X < kMapSize && Y >= 0 && Y < kMapSize)
        return hitIndex_[static_cast<size_t>(Y) * kMapSize + static_cast<size_t>(X)];
    return ScanForHit(X, Y);
}

int32_t GalaxyMap::ZoomedSystemAt(int32_t X, int32_t Y) const
{
    // Zoomed in, a hit square is centred on the system's dot itself. With
    // the level even, a system at u = x + 500 sits on zoomed column
    // u * zoom / 2, so the columns within reach of the pointer's hold the
    // points u from 2 (P - 2) / zoom to 2 (P + 2) / zoom; rows likewise.
    const int64_t P = int64_t{X} + originX_;
    const int64_t Q = int64_t{Y} + originY_;
    if (!PointIndexCurrent()) {
        const int32_t count = systems_.GetCount();
        for (int32_t i = 0; i < count; ++i) {
            const int64_t dx = P - ZoomedColumn(systems_.GetX(i));
            const int64_t dy = Q - ZoomedRow(systems_.GetY(i));
            if (-kHitReach <= dx && dx <= kHitReach && -kHitReach <= dy && dy <= kHitReach)
                return i;
        }
        return -1;
    }
    const int64_t top = int64_t{kMapSize} * zoom_;
    const int64_t u0 = std::max<int64_t>(CeilDiv(2 * (P - kHitReach), zoom_), 0);
    const int64_t u1 = std::min<int64_t>(FloorDiv(2 * (P + kHitReach), zoom_), kPoints - 1);
    const int64_t v0 = std::max<int64_t>(CeilDiv(2 * (top - Q - kHitReach), zoom_), 0);
    const int64_t v1 = std::min<int64_t>(FloorDiv(2 * (top - Q + kHitReach), zoom_), kPoints - 1);
    uint32_t first = UINT32_MAX;
    for (int64_t v = v0; v <= v1; ++v)
        for (int64_t u = u0; u <= u1; ++u)
            first =
                std::min(first, static_cast<uint32_t>(firstAtPoint_[static_cast<size_t>(v * kPoints + u)]));
    return static_cast<int32_t>(first);
}

void GalaxyMap::MoveHighlight(int32_t from, int32_t to)
{
    // The ring that clears the old highlight paints over whatever lay under
    // it, neighbouring dots included; those are not redrawn.
    QImage& map = LevelOne();
    const int32_t count = systems_.GetCount();
    if (from != -1 && from < count) {
        const int32_t column = MapColumn(systems_.GetX(from));
        const int32_t row = MapRow(systems_.GetY(from));
        PaintDot(column, row, 2, map, kMapBackgroundColour);
        PaintDot(column, row, 1, map, kSystemDotColour);
    }
    PaintHighlight(MapColumn(systems_.GetX(to)), MapRow(systems_.GetY(to)), map);
    highlighted_ = to;
    if (levelOneAside_)
        Show();
}

int64_t GalaxyMap::ZoomedColumn(int32_t x) const
{
    return FloorDiv(int64_t{x + kGalaxyReach} * zoom_, kGalaxyUnitsPerPixel);
}

int64_t GalaxyMap::ZoomedRow(int32_t y) const
{
    return int64_t{kMapSize} * zoom_ - FloorDiv(int64_t{y + kGalaxyReach} * zoom_, kGalaxyUnitsPerPixel);
}

QPoint GalaxyMap::ScreenPoint(int32_t x, int32_t y) const
{
    return QPoint(static_cast<int>(ZoomedColumn(x) - originX_), static_cast<int>(ZoomedRow(y) - originY_));
}

int32_t GalaxyMap::SystemCount() const
{
    return systems_.GetCount();
}

QPoint GalaxyMap::SystemPoint(int32_t i) const
{
    const int32_t x = systems_.GetX(i);
    const int32_t y = systems_.GetY(i);
    return zoom_ == 1 ? QPoint(MapColumn(x), MapRow(y)) : ScreenPoint(x, y);
}

bool GalaxyMap::OnPicture(QPoint screen) const
{
    // A dot whose corner is on column kMapSize still shows its left column.
    return screen.x() >= 0 && screen.x() <= kMapSize && screen.y() >= 0 && screen.y() <= kMapSize;
}

QPoint GalaxyMap::GalaxyAt(int32_t X, int32_t Y) const
{
    // The pointer's place in the galaxy is its pixel's top-left corner,
    // 2 / zoom units a pixel; half a zoom step rounds it to the nearest
    // unit (at level 1, half of 1 is 0 and every corner is a whole unit).
    const int64_t P = int64_t{X} + originX_;
    const int64_t Q = int64_t{Y} + originY_;
    const int64_t half = zoom_ / 2;
    const int64_t x = FloorDiv(kGalaxyUnitsPerPixel * P + half, zoom_) - kGalaxyReach;
    const int64_t y = kGalaxyReach - FloorDiv(kGalaxyUnitsPerPixel * Q + half, zoom_);
    return QPoint(static_cast<int>(x), static_cast<int>(y));
}

void GalaxyMap::ClampView()
{
    const int32_t last = kMapSize * zoom_ - kMapSize;
    originX_ = std::clamp(originX_, 0, last);
    originY_ = std::clamp(originY_, 0, last);
}

bool GalaxyMap::ZoomAround(int32_t level, int32_t X, int32_t Y)
{
    level = std::clamp(level, 1, kMaxZoom);
    if (level == zoom_ || (level & (level - 1)) != 0)
        return false;
    const int64_t P = int64_t{X} + originX_;
    const int64_t Q = int64_t{Y} + originY_;
    const int64_t limit = int64_t{kMapSize} * kMaxZoom;
    originX_ = static_cast<int32_t>(std::clamp<int64_t>(FloorDiv(P * level, zoom_) - X, 0, limit));
    originY_ = static_cast<int32_t>(std::clamp<int64_t>(FloorDiv(Q * level, zoom_) - Y, 0, limit));
    zoom_ = level;
    ClampView();
    Show();
    return true;
}

bool GalaxyMap::Pan(int32_t dx, int32_t dy)
{
    const int32_t x = originX_;
    const int32_t y = originY_;
    const int64_t limit = int64_t{kMapSize} * kMaxZoom;
    originX_ = static_cast<int32_t>(std::clamp<int64_t>(int64_t{originX_} - dx, 0, limit));
    originY_ = static_cast<int32_t>(std::clamp<int64_t>(int64_t{originY_} - dy, 0, limit));
    ClampView();
    if (originX_ == x && originY_ == y)
        return false;
    Show();
    return true;
}

bool GalaxyMap::ShowSystem(int32_t i)
{
    if (i < 0 || i >= systems_.GetCount())
        return false;
    const int32_t x = systems_.GetX(i);
    const int32_t y = systems_.GetY(i);
    if (OnPicture(ScreenPoint(x, y)))
        return false;
    originX_ = static_cast<int32_t>(ZoomedColumn(x)) - kMapCentre;
    originY_ = static_cast<int32_t>(ZoomedRow(y)) - kMapCentre;
    ClampView();
    Show();
    return true;
}

void GalaxyMap::SetOverlay(std::function<void(QImage& picture)> draw)
{
    overlay_ = std::move(draw);
    Show();
}

void GalaxyMap::Redraw()
{
    Show();
}

size_t GalaxyMap::IndexBytes() const
{
    return (hitIndex_.capacity() + firstAtPoint_.capacity()) * sizeof(int32_t);
}

QImage& GalaxyMap::LevelOne()
{
    return levelOneAside_ ? levelOne_ : picture_;
}

void GalaxyMap::Show()
{
    // At level 1 without marks the picture is the level-1 map itself, so
    // that the highlight is painted straight onto what shows.
    if (zoom_ == 1 && !overlay_) {
        if (levelOneAside_) {
            picture_ = std::move(levelOne_);
            levelOne_ = QImage();
            levelOneAside_ = false;
        }
        return;
    }
    if (!levelOneAside_) {
        levelOne_ = std::move(picture_);
        picture_ = QImage();
        levelOneAside_ = true;
    }
    if (zoom_ == 1)
        picture_ = levelOne_;
    else
        DrawView();
    if (overlay_)
        overlay_(picture_);
}

void GalaxyMap::DrawView()
{
    if (picture_.isNull() || !picture_.isDetached() || picture_.size() != QSize(kMapSize, kMapSize) ||
        picture_.format() != QImage::Format_RGB32)
        picture_ = QImage(kMapSize, kMapSize, QImage::Format_RGB32);
    picture_.fill(platform::ColourToRgb(kMapBackgroundColour));
    DrawDots();
    if (highlighted_ != -1 && highlighted_ < systems_.GetCount()) {
        const QPoint at = ScreenPoint(systems_.GetX(highlighted_), systems_.GetY(highlighted_));
        PaintHighlight(at.x(), at.y(), picture_);
    }
}

void GalaxyMap::DrawDots()
{
    // Every dot is the same red, so where dots overlap the picture is the
    // same whichever is drawn last: each occupied point in view is drawn
    // once, and the points off the view are never visited.
    if (!PointIndexCurrent()) {
        for (int32_t i = 0; i < systems_.GetCount(); ++i) {
            const QPoint at = ScreenPoint(systems_.GetX(i), systems_.GetY(i));
            PaintDot(at.x(), at.y(), 1, picture_, kSystemDotColour);
        }
        return;
    }
    // The dot of the point u = x + 500, v = y + 500 has its bottom-right
    // pixel at column u * zoom / 2 - originX_ and row
    // (kMapSize - v / 2) * zoom - originY_; it shows while that corner lies
    // within 0..kMapSize.
    const int32_t step = zoom_ / kGalaxyUnitsPerPixel;
    const int32_t top = kMapSize * zoom_;
    const int32_t u0 = std::max(static_cast<int32_t>(CeilDiv(originX_, step)), 0);
    const int32_t u1 = std::min(static_cast<int32_t>(FloorDiv(originX_ + kMapSize, step)), kPoints - 1);
    const int32_t v0 = std::max(static_cast<int32_t>(CeilDiv(top - originY_ - kMapSize, step)), 0);
    const int32_t v1 = std::min(static_cast<int32_t>(FloorDiv(top - originY_, step)), kPoints - 1);
    const QRgb dot = platform::ColourToRgb(kSystemDotColour);
    for (int32_t v = v0; v <= v1; ++v) {
        const int32_t row = top - v * step - originY_;
        QRgb* const below = row < kMapSize ? reinterpret_cast<QRgb*>(picture_.scanLine(row)) : nullptr;
        QRgb* const above = row > 0 ? reinterpret_cast<QRgb*>(picture_.scanLine(row - 1)) : nullptr;
        const int32_t* const points = firstAtPoint_.data() + static_cast<size_t>(v) * kPoints;
        for (int32_t u = u0; u <= u1; ++u) {
            if (points[u] < 0)
                continue;
            const int32_t column = u * step - originX_;
            for (QRgb* const line : {above, below}) {
                if (line == nullptr)
                    continue;
                if (column > 0)
                    line[column - 1] = dot;
                if (column < kMapSize)
                    line[column] = dot;
            }
        }
    }
}
