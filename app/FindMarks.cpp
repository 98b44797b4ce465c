#include "app/FindMarks.h"

#include <QPainter>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A ring's pixels, as offsets from the corner pixel (column, row) that a
// system's dot is painted from: the dot covers the pixels up and left of it,
// so its centre is that corner. The ring's pixels lie 3.5 to 4.5 pixels from
// the centre, clear of the green highlight's square (2 pixels each way) and
// within 5 pixels of the dot's edge.
struct Offset
{
    int dx;
    int dy;
};

std::vector<Offset> RingOffsets()
{
    std::vector<Offset> ring;
    for (int dy = -6; dy <= 5; ++dy)
        for (int dx = -6; dx <= 5; ++dx) {
            const double distance = std::hypot(dx + 0.5, dy + 0.5);
            if (distance >= 3.5 && distance < 4.5)
                ring.push_back({dx, dy});
        }
    return ring;
}

// The rings are drawn a whole row at a time: a row of bits per map row says
// which dot corners are there, and a ring row is the OR of those rows shifted
// by the ring's offsets, so a million places cost no more than a few thousand.
constexpr int kMargin = 8;

using Row = std::vector<uint64_t>;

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

} // namespace

void PaintFindMarks(QImage& overlay, std::span<const GalaxyPoint> places, const GalaxyMap& map)
{
    static const std::vector<Offset> ring = RingOffsets();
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

    Row marked(words);
    for (int y = 0; y < height; ++y) {
        std::fill(marked.begin(), marked.end(), 0);
        bool any = false;
        for (const Offset offset : ring) {
            // Pixel (x, y) is on the ring of the corner (x - dx, y - dy).
            const int row = y - offset.dy + kMargin;
            if (row < 0 || row >= rows)
                continue;
            OrShifted(marked.data(), corners.data() + static_cast<std::size_t>(row) * words, words,
                      offset.dx);
            any = true;
        }
        if (!any)
            continue;
        auto* line = reinterpret_cast<QRgb*>(overlay.scanLine(y));
        for (std::size_t w = 0; w < words; ++w) {
            for (uint64_t bits = marked[w]; bits != 0; bits &= bits - 1) {
                const int x = static_cast<int>(w * 64) + std::countr_zero(bits) - kMargin;
                if (x >= 0 && x < width)
                    line[x] = kFindMarkColour;
            }
        }
    }
}

FindMarks::FindMarks(QWidget* control, const GalaxyMap& map) : QWidget(control), map_(map)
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
    PaintFindMarks(overlay_, places_, map_);
    show();
    update();
}

void FindMarks::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), overlay_);
}
