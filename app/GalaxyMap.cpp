#include "app/GalaxyMap.h"

#include "catalogue/CSystem.h"
#include "common/RunInTwo.h"
#include "platform/Colour.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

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

namespace {

// The steps i of a segment, 0 <= i <= run, whose minor coordinate
// start + sign * floor((2 * i * rise + run) / (2 * run)) lies in [0, size):
// [first, last], empty when first > last.
std::pair<int64_t, int64_t> StepsWithin(int64_t start, int64_t sign, int64_t rise, int64_t run, int64_t size)
{
    // The minor step q of step i must lie in [low, high].
    const int64_t low = sign > 0 ? -start : start - (size - 1);
    const int64_t high = sign > 0 ? size - 1 - start : start;
    if (rise == 0)
        return low <= 0 && 0 <= high ? std::pair<int64_t, int64_t>{0, run}
                                     : std::pair<int64_t, int64_t>{1, 0};
    // q >= low  <=>  2 i rise >= 2 run low - run;  q <= high  <=>  2 i rise < 2 run (high + 1) - run.
    const auto ceilDiv = [](int64_t n, int64_t d) { return n >= 0 ? (n + d - 1) / d : -((-n) / d); };
    const int64_t first = std::max<int64_t>(0, ceilDiv(2 * run * low - run, 2 * rise));
    const int64_t last = std::min<int64_t>(run, ceilDiv(2 * run * (high + 1) - run, 2 * rise) - 1);
    return {first, last};
}

} // namespace

void PaintSegment(QPoint a, QPoint b, QImage& canvas, QRgb rgb)
{
    const int64_t dx = int64_t{b.x()} - a.x();
    const int64_t dy = int64_t{b.y()} - a.y();
    const bool steep = std::abs(dy) > std::abs(dx);
    // Walk the major axis one pixel a step; the minor one follows the
    // rounded line.
    const int64_t run = steep ? std::abs(dy) : std::abs(dx);
    const int64_t rise = steep ? std::abs(dx) : std::abs(dy);
    const int64_t majorStart = steep ? a.y() : a.x();
    const int64_t minorStart = steep ? a.x() : a.y();
    const int64_t majorSign = (steep ? dy : dx) < 0 ? -1 : 1;
    const int64_t minorSign = (steep ? dx : dy) < 0 ? -1 : 1;
    const int64_t majorSize = steep ? canvas.height() : canvas.width();
    const int64_t minorSize = steep ? canvas.width() : canvas.height();
    if (run == 0) {
        if (canvas.rect().contains(a))
            reinterpret_cast<QRgb*>(canvas.scanLine(a.y()))[a.x()] = rgb;
        return;
    }
    // The steps on the canvas along the major axis, then along the minor.
    const auto [majorFirst, majorLast] = StepsWithin(majorStart, majorSign, run, run, majorSize);
    const auto [minorFirst, minorLast] = StepsWithin(minorStart, minorSign, rise, run, minorSize);
    const int64_t first = std::max(majorFirst, minorFirst);
    const int64_t last = std::min(majorLast, minorLast);
    if (first > last)
        return;
    int64_t numerator = 2 * first * rise + run;
    int64_t q = numerator / (2 * run);
    int64_t rest = numerator % (2 * run);
    uchar* const bits = canvas.bits();
    const int64_t stride = canvas.bytesPerLine();
    for (int64_t i = first; i <= last; ++i) {
        const int64_t major = majorStart + majorSign * i;
        const int64_t minor = minorStart + minorSign * q;
        const int64_t x = steep ? minor : major;
        const int64_t y = steep ? major : minor;
        reinterpret_cast<QRgb*>(bits + y * stride)[x] = rgb;
        rest += 2 * rise;
        if (rest >= 2 * run) {
            rest -= 2 * run;
            ++q;
        }
    }
}

void PaintDot(int32_t cx, int32_t cy, int32_t r, QImage& canvas, int32_t colour)
{
    PaintPixels(cx - r, cy - r, cx + r, cy + r, canvas, colour);
}

void PaintHighlight(int32_t cx, int32_t cy, QImage& canvas, int32_t side)
{
    const QRect dot = DotBox(cx, cy, side);
    const QRect ring = dot.adjusted(-1, -1, 1, 1);
    PaintPixels(ring.left(), ring.top(), ring.right() + 1, ring.bottom() + 1, canvas, kHighlightColour);
    PaintPixels(dot.left(), dot.top(), dot.right() + 1, dot.bottom() + 1, canvas, kSystemDotColour);
}

int32_t DotSide(int32_t level)
{
    return level >= 16 ? 5 : level >= 4 ? 3 : 2;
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
    overview_ = QImage();
    if (labels_)
        labels_->Forget();
    LevelOne() = DrawLevelOne();
    highlighted_ = -1;
    BuildHitIndex();
    BuildPointIndex();
    Show();
}

void GalaxyMap::BuildWhile(const std::function<void()>& meanwhile)
{
    // The drawing goes to a picture of its own, each index to its own
    // members, and only the map's own operations read the indexes: the two
    // sides share nothing but the list. The point index, the quickest of the
    // three, goes with the caller's work.
    QImage drawn;
    RunInTwo([&](unsigned part) {
        if (part == 0) {
            meanwhile();
            BuildPointIndex();
        } else {
            drawn = DrawLevelOne();
            BuildHitIndex();
        }
    });
    LevelOne() = std::move(drawn);
    overview_ = QImage();
    if (labels_)
        labels_->Forget();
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

int32_t GalaxyMap::HitReach() const
{
    // A 2 by 2 dot's square reaches 2 pixels from its corner; a grown dot's
    // reaches 2 pixels past the dot all round.
    const int32_t side = DotSide();
    return side == 2 ? kHitReach : side / 2 + kHitReach;
}

int32_t GalaxyMap::ZoomedSystemAt(int32_t X, int32_t Y) const
{
    // Zoomed in, a hit square is centred on the system's dot itself. With
    // the level even, a system at u = x + 500 sits on zoomed column
    // u * zoom / 2, so the columns within reach of the pointer's hold the
    // points u from 2 (P - reach) / zoom to 2 (P + reach) / zoom; rows
    // likewise.
    const int64_t P = int64_t{X} + originX_;
    const int64_t Q = int64_t{Y} + originY_;
    const int32_t reach = HitReach();
    if (!PointIndexCurrent()) {
        const int32_t count = systems_.GetCount();
        for (int32_t i = 0; i < count; ++i) {
            const int64_t dx = P - ZoomedColumn(systems_.GetX(i));
            const int64_t dy = Q - ZoomedRow(systems_.GetY(i));
            if (-reach <= dx && dx <= reach && -reach <= dy && dy <= reach)
                return i;
        }
        return -1;
    }
    const int64_t top = int64_t{kMapSize} * zoom_;
    const int64_t u0 = std::max<int64_t>(CeilDiv(2 * (P - reach), zoom_), 0);
    const int64_t u1 = std::min<int64_t>(FloorDiv(2 * (P + reach), zoom_), kPoints - 1);
    const int64_t v0 = std::max<int64_t>(CeilDiv(2 * (top - Q - reach), zoom_), 0);
    const int64_t v1 = std::min<int64_t>(FloorDiv(2 * (top - Q + reach), zoom_), kPoints - 1);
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
    const int32_t side = DotSide();
    if (highlighted_ != -1 && highlighted_ < systems_.GetCount()) {
        const QPoint at = ScreenPoint(systems_.GetX(highlighted_), systems_.GetY(highlighted_));
        PaintHighlight(at.x(), at.y(), picture_, side);
    }
    DrawOverview();
    // The names go where the picture is still bare.
    PlaceLabels();
    labels_->Paint(systems_, picture_);
}

bool GalaxyMap::FindMatchAt(int32_t u, int32_t v) const
{
    const size_t bit = static_cast<size_t>(v) * kPoints + static_cast<size_t>(u);
    return (findPoints_[bit / 64] >> (bit % 64) & 1U) != 0;
}

GalaxyMap::PointRange GalaxyMap::PointsInView() const
{
    // The dot of the point u = x + 500, v = y + 500 has its corner at column
    // u * zoom / 2 - originX_ and row (kMapSize - v / 2) * zoom - originY_;
    // it shows while its box, side / 2 up and left of the corner, reaches
    // the picture.
    const int32_t side = DotSide();
    const int32_t step = zoom_ / kGalaxyUnitsPerPixel;
    const int32_t top = kMapSize * zoom_;
    const int32_t first = side / 2 - side + 1;
    const int32_t last = kMapSize - 1 + side / 2;
    PointRange range;
    range.u0 = std::max(static_cast<int32_t>(CeilDiv(originX_ + first, step)), 0);
    range.u1 = std::min(static_cast<int32_t>(FloorDiv(originX_ + last, step)), kPoints - 1);
    range.v0 = std::max(static_cast<int32_t>(CeilDiv(top - originY_ - last, step)), 0);
    range.v1 = std::min(static_cast<int32_t>(FloorDiv(top - originY_ - first, step)), kPoints - 1);
    return range;
}

void GalaxyMap::DrawDots()
{
    const int32_t side = DotSide();
    if (!PointIndexCurrent()) {
        for (int32_t i = 0; i < systems_.GetCount(); ++i) {
            const QPoint at = ScreenPoint(systems_.GetX(i), systems_.GetY(i));
            const QRect box = DotBox(at.x(), at.y(), side);
            PaintPixels(box.left(), box.top(), box.right() + 1, box.bottom() + 1, picture_, kSystemDotColour);
        }
        return;
    }
    // Every dot is the same red, so where dots overlap the picture is the
    // same whichever is drawn last: each occupied point in view is drawn
    // once, and the points off the view are never visited.
    const PointRange range = PointsInView();
    const int32_t step = zoom_ / kGalaxyUnitsPerPixel;
    const int32_t top = kMapSize * zoom_;
    const QRgb dot = platform::ColourToRgb(kSystemDotColour);
    uchar* const bits = picture_.bits();
    const qsizetype perLine = picture_.bytesPerLine();
    if (side == 2) {
        // The small dot covers two pixels of the corner's row and of the row
        // above: the common case at level 2, where most dots are in view.
        for (int32_t v = range.v0; v <= range.v1; ++v) {
            const int32_t row = top - v * step - originY_;
            QRgb* const below = row < kMapSize ? reinterpret_cast<QRgb*>(bits + row * perLine) : nullptr;
            QRgb* const above = row > 0 ? reinterpret_cast<QRgb*>(bits + (row - 1) * perLine) : nullptr;
            const int32_t* const points = firstAtPoint_.data() + static_cast<size_t>(v) * kPoints;
            for (int32_t u = range.u0; u <= range.u1; ++u) {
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
        return;
    }
    for (int32_t v = range.v0; v <= range.v1; ++v) {
        const int32_t row = top - v * step - originY_;
        const int32_t r0 = std::max(row - side / 2, 0);
        const int32_t r1 = std::min(row - side / 2 + side - 1, kMapSize - 1);
        const int32_t* const points = firstAtPoint_.data() + static_cast<size_t>(v) * kPoints;
        for (int32_t u = range.u0; u <= range.u1; ++u) {
            if (points[u] < 0)
                continue;
            const int32_t column = u * step - originX_;
            const int32_t c0 = std::max(column - side / 2, 0);
            const int32_t c1 = std::min(column - side / 2 + side - 1, kMapSize - 1);
            for (int32_t r = r0; r <= r1; ++r) {
                QRgb* const line = reinterpret_cast<QRgb*>(bits + r * perLine);
                for (int32_t c = c0; c <= c1; ++c)
                    line[c] = dot;
            }
        }
    }
}

void GalaxyMap::PlaceLabels()
{
    if (!labels_)
        labels_ = std::make_unique<MapLabels>();
    // While a reload refills the list, its names may not be there yet.
    if (!PointIndexCurrent()) {
        labels_->Clear();
        return;
    }
    labels_->Survey(picture_, platform::ColourToRgb(kMapBackgroundColour));
    dots_.clear();
    const int32_t count = systems_.GetCount();
    const int32_t side = DotSide();
    const QRect whole(0, 0, kMapSize, kMapSize);
    const auto tryFirst = [&](int32_t i, int32_t rank, int32_t grow) {
        if (i < 0 || i >= count)
            return;
        const QPoint at = ScreenPoint(systems_.GetX(i), systems_.GetY(i));
        const QRect box = DotBox(at.x(), at.y(), side).adjusted(-grow, -grow, grow, grow);
        if (box.intersects(whole))
            dots_.push_back({i, static_cast<int16_t>(box.left()), static_cast<int16_t>(box.top()),
                             static_cast<int16_t>(box.width()), static_cast<int16_t>(rank)});
    };
    // The highlighted system and the route's stops go first, with their own
    // names, where they show; a later dot at the same point then finds its
    // place taken. The highlighted dot counts with its green ring.
    tryFirst(highlighted_, 0, 1);
    for (const int32_t stop : routeStops_)
        tryFirst(stop, 1, 0);
    // Then the dots in view, each as the first system at its point, left
    // out at once when not even the narrowest name would fit beside it: on a
    // crowded view that is nearly all of them.
    const PointRange range = PointsInView();
    const int32_t step = zoom_ / kGalaxyUnitsPerPixel;
    const int32_t top = kMapSize * zoom_;
    const bool marked = !findPoints_.empty();
    for (int32_t v = range.v0; v <= range.v1; ++v) {
        const int32_t row = top - v * step - originY_;
        const int32_t* const points = firstAtPoint_.data() + static_cast<size_t>(v) * kPoints;
        for (int32_t u = range.u0; u <= range.u1; ++u) {
            if (points[u] < 0)
                continue;
            const MapDot dot{points[u], static_cast<int16_t>(u * step - originX_ - side / 2),
                             static_cast<int16_t>(row - side / 2), static_cast<int16_t>(side),
                             static_cast<int16_t>(marked && FindMatchAt(u, v) ? 2 : 3)};
            if (labels_->MightFit(dot))
                dots_.push_back(dot);
        }
    }
    labels_->Place(systems_, dots_);
}

const std::vector<MapLabel>& GalaxyMap::Labels() const
{
    static const std::vector<MapLabel> none;
    return zoom_ == 1 || !labels_ ? none : labels_->Labels();
}

void GalaxyMap::SetRouteStops(std::vector<int32_t> stops)
{
    routeStops_ = std::move(stops);
    Show();
}

void GalaxyMap::SetFindMatches(std::span<const GalaxyPoint> places)
{
    findPoints_.clear();
    if (!places.empty()) {
        findPoints_.assign((static_cast<size_t>(kPoints) * kPoints + 63) / 64, 0);
        for (const GalaxyPoint place : places) {
            const size_t bit = static_cast<size_t>(place.y + kGalaxyReach) * kPoints +
                               static_cast<size_t>(place.x + kGalaxyReach);
            findPoints_[bit / 64] |= uint64_t{1} << (bit % 64);
        }
    }
    if (zoom_ != 1)
        Show();
}

size_t GalaxyMap::ViewBytes() const
{
    return (labels_ ? labels_->Bytes() : 0) + dots_.capacity() * sizeof(MapDot) +
           findPoints_.capacity() * sizeof(uint64_t) + routeStops_.capacity() * sizeof(int32_t) +
           static_cast<size_t>(overview_.sizeInBytes());
}

QRect GalaxyMap::OverviewRect() const
{
    constexpr int32_t kMargin = 4;
    if (zoom_ == 1)
        return QRect();
    return QRect(kMapSize - kMargin - kOverviewSide, kMapSize - kMargin - kOverviewSide, kOverviewSide,
                 kOverviewSide);
}

// The overview's galaxy: inside its one-pixel frame.
QRect GalaxyMap::OverviewInside() const
{
    return OverviewRect().adjusted(1, 1, -1, -1);
}

void GalaxyMap::DrawOverview()
{
    const QRect frame = OverviewRect();
    const QRect inside = OverviewInside();
    const int32_t side = inside.width();
    if (overview_.isNull()) {
        // Drawn once a build, at the first zoomed view: a pixel for every
        // patch of the galaxy that holds a system.
        overview_ = QImage(side, side, QImage::Format_RGB32);
        overview_.fill(platform::ColourToRgb(kOverviewGroundColour));
        const QRgb system = platform::ColourToRgb(kOverviewSystemColour);
        const auto mark = [&](int32_t u, int32_t v) {
            const int32_t c = u * side / kPoints;
            const int32_t r = (kPoints - 1 - v) * side / kPoints;
            reinterpret_cast<QRgb*>(overview_.scanLine(r))[c] = system;
        };
        if (PointIndexCurrent()) {
            for (int32_t v = 0; v < kPoints; ++v)
                for (int32_t u = 0; u < kPoints; ++u)
                    if (firstAtPoint_[static_cast<size_t>(v) * kPoints + static_cast<size_t>(u)] >= 0)
                        mark(u, v);
        } else {
            for (int32_t i = 0; i < systems_.GetCount(); ++i)
                mark(systems_.GetX(i) + kGalaxyReach, systems_.GetY(i) + kGalaxyReach);
        }
    }
    PaintPixels(frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1, picture_,
                kOverviewFrameColour);
    for (int32_t r = 0; r < side; ++r)
        std::copy_n(reinterpret_cast<const QRgb*>(overview_.constScanLine(r)), side,
                    reinterpret_cast<QRgb*>(picture_.scanLine(inside.top() + r)) + inside.left());
    // The view's outline: the zoomed galaxy is kMapSize * zoom pixels wide.
    const int64_t whole = int64_t{kMapSize} * zoom_;
    const auto scaled = [&](int64_t p) { return static_cast<int32_t>(p * side / whole); };
    const int32_t x0 = inside.left() + scaled(originX_);
    const int32_t y0 = inside.top() + scaled(originY_);
    const int32_t x1 = std::max(inside.left() + scaled(originX_ + kMapSize) - 1, x0 + 1);
    const int32_t y1 = std::max(inside.top() + scaled(originY_ + kMapSize) - 1, y0 + 1);
    PaintPixels(x0, y0, x1 + 1, y0 + 1, picture_, kOverviewViewColour);
    PaintPixels(x0, y1, x1 + 1, y1 + 1, picture_, kOverviewViewColour);
    PaintPixels(x0, y0, x0 + 1, y1 + 1, picture_, kOverviewViewColour);
    PaintPixels(x1, y0, x1 + 1, y1 + 1, picture_, kOverviewViewColour);
}

bool GalaxyMap::CentreOnOverview(int32_t X, int32_t Y)
{
    const QRect inside = OverviewInside();
    if (zoom_ == 1 || !inside.contains(X, Y))
        return false;
    // The middle of the overview pixel, in pixels of the zoomed galaxy.
    const int64_t whole = int64_t{kMapSize} * zoom_;
    const int64_t side = inside.width();
    const auto at = [&](int32_t offset) {
        return static_cast<int32_t>((2 * offset + 1) * whole / (2 * side));
    };
    const int32_t x = originX_;
    const int32_t y = originY_;
    originX_ = at(X - inside.left()) - kMapCentre;
    originY_ = at(Y - inside.top()) - kMapCentre;
    ClampView();
    if (originX_ == x && originY_ == y)
        return false;
    Show();
    return true;
}
