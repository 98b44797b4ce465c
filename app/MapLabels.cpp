/*
 * Chooses which dots of a map view get a name, and writes those names. Survey counts the picture's
 * non-background pixels in a table of sums, Place tests each dot's box against that table and
 * against the pixels earlier names took, and Paint draws what was accepted. Survey has to run
 * before Place, since it sets the size and buffers those tests index. Measured name widths outlive
 * a view and are dropped by Forget. SystemToolTip uses none of this state.
 */
#include "app/MapLabels.h"

#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "platform/Colour.h"
#include "platform/Text.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// The names' height in pixels: small beside the window's text.
constexpr int32_t kFontPixels = 10;

} // namespace

MapLabels::MapLabels() : font_(QGuiApplication::font())
{
    // Plain pixels of one colour, so that the names stay crisp on black and
    // their colour stays their own.
    font_.setPixelSize(kFontPixels);
    font_.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font_);
    // A name's box holds the tallest letters and the deepest tails of the
    // names' character set.
    const QRect tall =
        metrics.boundingRect(QStringLiteral("\u00C2\u00C5\u00C9\u00CE\u00D3\u00DB\u00DDbdfhkl"));
    const QRect deep = metrics.boundingRect(QStringLiteral("gjpqy\u00C7\u00E7"));
    // Tops are negative above the baseline, so -tall.top() is the rows needed above it; the larger
    // of this and the font's own ascent wins, in case accented capitals rise higher.
    ascent_ = std::max(metrics.ascent(), -tall.top());
    height_ = ascent_ + std::max(metrics.descent(), deep.bottom() + 1);
    narrowest_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('i')));
}

// Returns the cached ink of name i, measuring it on first use. The cache is rebuilt when the
// number of systems changes.
MapLabels::Ink MapLabels::Measure(const CSystem_List& systems, int32_t i)
{
    // Measured once a catalogue: a name's shape is the costly part of a
    // frame, and a view moved by a few pixels shows the same names again.
    if (inks_.size() != static_cast<size_t>(systems.GetCount()))
        inks_.assign(static_cast<size_t>(systems.GetCount()), Ink{0, 0});
    Ink& ink = inks_[static_cast<size_t>(i)];
    if (ink.width != 0)
        return ink;
    const QFontMetrics metrics(font_);
    const QString name = platform::FromAnsi(systems.GetName(i));
    const QRect drawn = metrics.boundingRect(name);
    // The box starts left of the text's origin when the first letter overhangs it. With drawn
    // columns -1 to 30 and an advance of 30, left is -1, right is 31 and the width 32.
    const int32_t left = std::min(drawn.left(), 0);
    const int32_t right = std::max(drawn.right() + 1, metrics.horizontalAdvance(name));
    ink.left = static_cast<int16_t>(left);
    // An empty name gets -1 rather than 0, so that it counts as measured. The cap of 2000 keeps
    // the width within 16 bits.
    ink.width = name.isEmpty() ? int16_t{-1} : static_cast<int16_t>(std::min(right - left, 2000));
    return ink;
}

void MapLabels::Forget()
{
    labels_.clear();
    // Measure compares only counts, so a new catalogue of equal size would otherwise keep the old
    // widths.
    inks_.clear();
}

size_t MapLabels::Bytes() const
{
    // Capacities are counted, not sizes, because a cleared vector keeps its memory.
    return dotSums_.capacity() * sizeof(int32_t) + taken_.capacity() + labels_.capacity() * sizeof(MapLabel) +
           inks_.capacity() * sizeof(Ink);
}

bool MapLabels::LabelsIn(const QRect& box) const
{
    const auto width = static_cast<size_t>(size_.width());
    for (int32_t y = box.top(); y <= box.bottom(); ++y) {
        const uint8_t* const row = taken_.data() + static_cast<size_t>(y) * width;
        if (std::memchr(row + box.left(), 1, static_cast<size_t>(box.width())) != nullptr)
            return true;
    }
    return false;
}

void MapLabels::Take(const QRect& box)
{
    const auto width = static_cast<size_t>(size_.width());
    for (int32_t y = box.top(); y <= box.bottom(); ++y)
        std::memset(taken_.data() + static_cast<size_t>(y) * width + static_cast<size_t>(box.left()), 1,
                    static_cast<size_t>(box.width()));
}

void MapLabels::Survey(const QImage& picture, QRgb background)
{
    labels_.clear();
    size_ = picture.size();
    const auto width = static_cast<size_t>(size_.width());
    const auto height = static_cast<size_t>(size_.height());
    const size_t stride = width + 1;
    dotSums_.resize(stride * (height + 1));
    // resize keeps old values, so the zero row and each row's zero column are written anew.
    std::fill_n(dotSums_.begin(), stride, 0);
    for (size_t y = 0; y < height; ++y) {
        const auto* const line = reinterpret_cast<const QRgb*>(picture.constScanLine(static_cast<int>(y)));
        const int32_t* const above = dotSums_.data() + y * stride;
        int32_t* const row = dotSums_.data() + (y + 1) * stride;
        int32_t held = 0;
        row[0] = 0;
        for (size_t x = 0; x < width; ++x) {
            // The top byte is masked off, so alpha plays no part in the comparison.
            held += (line[x] & 0xFFFFFF) != (background & 0xFFFFFF) ? 1 : 0;
            // Count so far in this line plus the sum above: pixels 0,1,0 under a row of 0,1,1,1
            // give 0,1,2,2.
            row[x + 1] = held + above[x + 1];
        }
    }
    taken_.assign(width * height, 0);
}

void MapLabels::Place(const CSystem_List& systems, std::span<MapDot> dots)
{
    labels_.clear();
    std::sort(dots.begin(), dots.end(), [](const MapDot& a, const MapDot& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        // std::sort is not stable, so the tie is broken explicitly to keep the result repeatable.
        return a.system < b.system;
    });
    for (const MapDot& dot : dots) {
        const Ink ink = Measure(systems, dot.system);
        if (ink.width <= 0)
            continue;
        const QRect box = BoxBeside(dot, ink.width);
        // Inside must be tested first: the other two index their buffers without checking bounds.
        if (!Inside(box) || DotsIn(box) || LabelsIn(box))
            continue;
        Take(box);
        // The indent undoes the overhang: a left of -1 starts the text one pixel into the box.
        labels_.push_back({dot.system, box, -ink.left});
    }
}

void MapLabels::Paint(const CSystem_List& systems, QImage& picture) const
{
    if (labels_.empty())
        return;
    QPainter painter(&picture);
    painter.setFont(font_);
    painter.setPen(QColor::fromRgb(platform::ColourToRgb(kMapLabelColour)));
    // Each box holds all of its name's pixels, so no clipping is needed.
    for (const MapLabel& label : labels_)
        painter.drawText(label.box.left() + label.indent, label.box.top() + ascent_,
                         platform::FromAnsi(systems.GetName(label.system)));
}

QString SystemToolTip(const CSystem_List& systems, const CPlanet_List& planets, int32_t i)
{
    const int32_t id = systems.GetId(i);
    int32_t count = 0;
    // Planets refer to their system by id, not by its place in the list.
    for (int32_t p = 0; p < planets.GetCount(); ++p)
        count += planets.GetSystemId(p) == id ? 1 : 0;
    return platform::FromAnsi(systems.GetName(i)) + QStringLiteral(" (") +
           platform::DecimalCaption(systems.GetX(i)) + QStringLiteral(" , ") +
           platform::DecimalCaption(systems.GetY(i)) + QStringLiteral(")\n") +
           platform::DecimalCaption(count) +
           (count == 1 ? QStringLiteral(" planet") : QStringLiteral(" planets"));
}
