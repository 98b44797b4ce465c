#include "app/FindMarks.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A ring's pixels, as offsets from the corner pixel (column, row) that a
// system's dot is painted from: the dot covers the pixels up and left of it,
// so its centre is that corner. The ring's pixels lie from inner to outer
// pixels from the centre.
struct Offset
{
    int dx;
    int dy;
};

// A dot of even side is centred on its corner pixel's top-left corner, one
// of odd side on that pixel's middle.
std::vector<Offset> RingOffsets(double inner, double outer, int side)
{
    const double middle = side % 2 == 0 ? 0.5 : 0.0;
    const int reach = static_cast<int>(outer) + 1;
    std::vector<Offset> ring;
    for (int dy = -reach - 1; dy <= reach; ++dy)
        for (int dx = -reach - 1; dx <= reach; ++dx) {
            const double distance = std::hypot(dx + middle, dy + middle);
            if (distance >= inner && distance < outer)
                ring.push_back({dx, dy});
        }
    return ring;
}

// How much farther out a grown dot's rings lie than a 2 x 2 dot's: as far
// as its green square reaches beyond the small one's.
double Growth(int side)
{
    return (side - 2) / 2.0;
}

// A Find ring: for a 2 x 2 dot 3.5 to 4.5 pixels from the centre, clear of
// the green highlight's square (2 pixels each way) and within 5 pixels of the
// dot's edge.
const std::vector<Offset>& FindRingOffsets(int side)
{
    static const std::vector<Offset> rings[] = {RingOffsets(3.5, 4.5, 2),
                                                RingOffsets(3.5 + Growth(3), 4.5 + Growth(3), 3),
                                                RingOffsets(3.5 + Growth(5), 4.5 + Growth(5), 5)};
    return rings[side >= 5 ? 2 : side >= 3 ? 1 : 0];
}

// The current result's ring: for a 2 x 2 dot 6 to 7.5 pixels from the
// centre, clear of a Find ring and of the green highlight.
const std::vector<Offset>& CurrentRingOffsets(int side)
{
    static const std::vector<Offset> rings[] = {RingOffsets(6.0, 7.5, 2),
                                                RingOffsets(6.0 + Growth(3), 7.5 + Growth(3), 3),
                                                RingOffsets(6.0 + Growth(5), 7.5 + Growth(5), 5)};
    return rings[side >= 5 ? 2 : side >= 3 ? 1 : 0];
}

// The highlighted system's dot as the map draws it, to lay over the marks;
// its corner pixel is (side / 2 + 1, side / 2 + 1).
QImage HighlightPicture(int side)
{
    QImage picture(side + 2, side + 2, QImage::Format_RGB32);
    PaintHighlight(side / 2 + 1, side / 2 + 1, picture, side);
    return picture;
}

// The rings are drawn a whole row at a time: a row of bits per map row says
// which dot corners are there, and a ring row is the OR of those rows shifted
// by the ring's offsets, so a million places cost no more than a few thousand.
constexpr int kMargin = 8;

void OrShifted(uint64_t* out, const uint64_t* in, std::size_t words, int shift)
{
    // out bit b |= in bit (b - shift).
    if (shift >= 0) {
        const auto whole = static_cast<std::size_t>(shift / 64);
        const int part = shift % 64;
        for (std::size_t w = whole; w < words; ++w) {
            uint64_t value = in[w - whole] << part;
            if (part != 0 && w > whole)
                value |= in[w - whole - 1] >> (64 - part);
            out[w] |= value;
        }
    } else {
        const auto whole = static_cast<std::size_t>(-shift / 64);
        const int part = -shift % 64;
        for (std::size_t w = 0; w + whole < words; ++w) {
            uint64_t value = in[w + whole] >> part;
            if (part != 0 && w + whole + 1 < words)
                value |= in[w + whole + 1] << (64 - part);
            out[w] |= value;
        }
    }
}

// The arrow towards a result off the view: its length, and how far its tip
// stays inside the map's edge.
constexpr double kArrowLength = 10.0;
constexpr double kArrowInset = 3.0;

} // namespace

void PaintFindMarks(QImage& overlay, std::span<const GalaxyPoint> places, const GalaxyMap& map, QRgb colour)
{
    const int side = map.DotSide();
    const std::vector<Offset>& ring = FindRingOffsets(side);
    const int width = overlay.width();
    const int height = overlay.height();
    // Corners from -kMargin to size + kMargin on both axes, so rings of dots
    // just off the picture still show their part on it.
    const int columns = width + 2 * kMargin;
    const int rows = height + 2 * kMargin;
    const std::size_t words = (static_cast<std::size_t>(columns) + 63) / 64;
    std::vector<uint64_t> corners(words * static_cast<std::size_t>(rows), 0);
    for (const GalaxyPoint place : places) {
        const QPoint corner =
            map.Zoom() == 1 ? QPoint(MapColumn(place.x), MapRow(place.y)) : map.ScreenPoint(place.x, place.y);
        const int column = corner.x() + kMargin;
        const int row = corner.y() + kMargin;
        if (column < 0 || column >= columns || row < 0 || row >= rows)
            continue;
        corners[static_cast<std::size_t>(row) * words + static_cast<std::size_t>(column) / 64] |=
            uint64_t{1} << (column % 64);
    }

    // Every row of rings first, and how much of the picture they cover: the
    // bits of the margins are off it.
    std::vector<uint64_t> onPicture(words, 0);
    for (int x = 0; x < width; ++x)
        onPicture[static_cast<std::size_t>(x + kMargin) / 64] |= uint64_t{1} << ((x + kMargin) % 64);
    std::vector<uint64_t> marked(words * static_cast<std::size_t>(height), 0);
    int64_t covered = 0;
    for (int y = 0; y < height; ++y) {
        uint64_t* out = marked.data() + static_cast<std::size_t>(y) * words;
        for (const Offset offset : ring) {
            // Pixel (x, y) is on the ring of the corner (x - dx, y - dy).
            const int row = y - offset.dy + kMargin;
            if (row >= 0 && row < rows)
                OrShifted(out, corners.data() + static_cast<std::size_t>(row) * words, words, offset.dx);
        }
        for (std::size_t w = 0; w < words; ++w)
            covered += std::popcount(out[w] & onPicture[w]);
    }
    const bool dense = covered * 10 > static_cast<int64_t>(width) * height;

    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(overlay.scanLine(y));
        const auto paint = [&](const uint64_t* bits, int shift) {
            for (std::size_t w = 0; w < words; ++w)
                for (uint64_t b = bits[w]; b != 0; b &= b - 1) {
                    const int x = static_cast<int>(w * 64) + std::countr_zero(b) - kMargin + shift;
                    if (x >= 0 && x < width)
                        line[x] = colour;
                }
        };
        if (!dense) {
            paint(marked.data() + static_cast<std::size_t>(y) * words, 0);
            continue;
        }
        // A dot covers the rows and columns of its box around its corner
        // (DotBox): for a 2 x 2 dot the two up and left of it.
        for (int dy = side / 2 - side + 1; dy <= side / 2; ++dy) {
            const int row = y + dy + kMargin;
            if (row < 0 || row >= rows)
                continue;
            const uint64_t* bits = corners.data() + static_cast<std::size_t>(row) * words;
            for (int shift = -(side / 2); shift <= side - 1 - side / 2; ++shift)
                paint(bits, shift);
        }
    }
}

FindMarks::FindMarks(QWidget* control, const GalaxyMap& map, QRgb colour)
    : QWidget(control), map_(map), colour_(colour)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(control->rect());
    hide();
}

void FindMarks::SetPlaces(std::span<const GalaxyPoint> places)
{
    places_.assign(places.begin(), places.end());
    Paint();
}

void FindMarks::SetCurrent(int32_t index)
{
    if (current_ == index)
        return;
    current_ = index;
    update();
}

void FindMarks::FollowView()
{
    if (!places_.empty())
        Paint();
}

void FindMarks::Paint()
{
    if (places_.empty()) {
        hide();
        return;
    }
    setGeometry(parentWidget()->rect());
    // The same picture from one keystroke to the next: a new one would cost
    // fresh pages from the system each time.
    if (overlay_.size() != size())
        overlay_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    overlay_.fill(Qt::transparent);
    PaintFindMarks(overlay_, places_, map_, colour_);
    show();
    update();
}

void FindMarks::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), overlay_);
    const int32_t count = map_.SystemCount();
    const int32_t highlighted = map_.Highlighted();
    if (highlighted >= 0 && highlighted < count) {
        // The selected system stays visible above the marks, as the map
        // draws it.
        const int side = map_.DotSide();
        static const QImage highlights[] = {HighlightPicture(2), HighlightPicture(3), HighlightPicture(5)};
        const QImage& highlight = highlights[side >= 5 ? 2 : side >= 3 ? 1 : 0];
        painter.drawImage(map_.SystemPoint(highlighted) - QPoint(side / 2 + 1, side / 2 + 1), highlight);
    }
    if (current_ >= 0 && current_ < count)
        PaintCurrent(painter);
}

void FindMarks::PaintCurrent(QPainter& painter) const
{
    const std::vector<Offset>& ring = CurrentRingOffsets(map_.DotSide());
    const QColor orange = QColor::fromRgb(kCurrentResultColour);
    const QPoint at = map_.SystemPoint(current_);
    if (map_.OnPicture(at)) {
        for (const Offset offset : ring)
            painter.fillRect(QRect(at.x() + offset.dx, at.y() + offset.dy, 1, 1), orange);
        return;
    }
    // Off a zoomed view: an arrow just inside the edge, on the line from the
    // centre of the view to the result, pointing at it.
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QPointF towards = QPointF(at) - centre;
    const double length = std::hypot(towards.x(), towards.y());
    if (length < 1.0)
        return;
    const QPointF unit = towards / length;
    const double reach = std::min((centre.x() - kArrowInset) / std::max(std::abs(unit.x()), 1e-9),
                                  (centre.y() - kArrowInset) / std::max(std::abs(unit.y()), 1e-9));
    const QPointF tip = centre + unit * reach;
    const QPointF across(-unit.y(), unit.x());
    const QPointF back = tip - unit * kArrowLength;
    const QPolygonF arrow({tip, back + across * (kArrowLength / 2), back - across * (kArrowLength / 2)});
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(orange);
    painter.drawPolygon(arrow);
}
