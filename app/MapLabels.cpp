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

// Pixels between a dot and its name.
constexpr int32_t kGap = 2;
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
    ascent_ = metrics.ascent();
    height_ = metrics.height();
    narrowest_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('i')));
}

size_t MapLabels::Bytes() const
{
    return dotSums_.capacity() * sizeof(int32_t) + taken_.capacity() + order_.capacity() * sizeof(uint32_t) +
           labels_.capacity() * sizeof(MapLabel);
}

bool MapLabels::DotsIn(const QRect& box) const
{
    const auto stride = static_cast<size_t>(size_.width()) + 1;
    const auto at = [&](int32_t x, int32_t y) {
        return dotSums_[static_cast<size_t>(y) * stride + static_cast<size_t>(x)];
    };
    const int32_t x0 = box.left();
    const int32_t y0 = box.top();
    const int32_t x1 = box.right() + 1;
    const int32_t y1 = box.bottom() + 1;
    return at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0) != 0;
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

void MapLabels::Place(const CSystem_List& systems, std::span<const MapDot> dots, QSize picture, QRect blocked)
{
    labels_.clear();
    size_ = picture;
    const QRect whole(QPoint(0, 0), picture);
    const auto width = static_cast<size_t>(picture.width());
    const auto height = static_cast<size_t>(picture.height());

    // The dot pixels, the blocked part counted as dots, then their sums.
    const size_t stride = width + 1;
    dotSums_.assign(stride * (height + 1), 0);
    const auto mark = [&](const QRect& box) {
        const QRect on = box & whole;
        for (int32_t y = on.top(); y <= on.bottom(); ++y)
            for (int32_t x = on.left(); x <= on.right(); ++x)
                dotSums_[static_cast<size_t>(y + 1) * stride + static_cast<size_t>(x + 1)] = 1;
    };
    for (const MapDot& dot : dots)
        mark(dot.box);
    mark(blocked);
    for (size_t y = 1; y <= height; ++y) {
        int32_t* const row = dotSums_.data() + y * stride;
        const int32_t* const above = row - stride;
        int32_t line = 0;
        for (size_t x = 1; x <= width; ++x) {
            line += row[x];
            row[x] = line + above[x];
        }
    }

    // Where a dot's name would start; a dot whose narrowest name would
    // already leave the picture or cover a dot is never tried.
    const auto boxFrom = [&](const MapDot& dot, int32_t textWidth) {
        const int32_t middle = dot.box.top() + dot.box.height() / 2;
        return QRect(dot.box.right() + 1 + kGap, middle - height_ / 2, textWidth, height_);
    };
    order_.clear();
    for (size_t k = 0; k < dots.size(); ++k) {
        const QRect box = boxFrom(dots[k], narrowest_);
        if (whole.contains(box) && !DotsIn(box))
            order_.push_back(static_cast<uint32_t>(k));
    }
    std::sort(order_.begin(), order_.end(), [&dots](uint32_t a, uint32_t b) {
        if (dots[a].rank != dots[b].rank)
            return dots[a].rank < dots[b].rank;
        return dots[a].system < dots[b].system;
    });

    taken_.assign(width * height, 0);
    const QFontMetrics metrics(font_);
    for (const uint32_t k : order_) {
        const MapDot& dot = dots[k];
        const int32_t textWidth = metrics.horizontalAdvance(platform::FromAnsi(systems.GetName(dot.system)));
        if (textWidth <= 0)
            continue;
        const QRect box = boxFrom(dot, textWidth);
        if (!whole.contains(box) || DotsIn(box) || LabelsIn(box))
            continue;
        Take(box);
        labels_.push_back({dot.system, box});
    }
}

void MapLabels::Paint(const CSystem_List& systems, QImage& picture) const
{
    if (labels_.empty())
        return;
    QPainter painter(&picture);
    painter.setFont(font_);
    painter.setPen(QColor::fromRgb(platform::ColourToRgb(kMapLabelColour)));
    for (const MapLabel& label : labels_) {
        // Nothing of a name strays out of its box onto a dot.
        painter.setClipRect(label.box);
        painter.drawText(label.box.left(), label.box.top() + ascent_,
                         platform::FromAnsi(systems.GetName(label.system)));
    }
}

QString SystemToolTip(const CSystem_List& systems, const CPlanet_List& planets, int32_t i)
{
    const int32_t id = systems.GetId(i);
    int32_t count = 0;
    for (int32_t p = 0; p < planets.GetCount(); ++p)
        count += planets.GetSystemId(p) == id ? 1 : 0;
    return platform::FromAnsi(systems.GetName(i)) + QStringLiteral(" (") +
           platform::DecimalCaption(systems.GetX(i)) + QStringLiteral(" , ") +
           platform::DecimalCaption(systems.GetY(i)) + QStringLiteral(")\n") +
           platform::DecimalCaption(count) +
           (count == 1 ? QStringLiteral(" planet") : QStringLiteral(" planets"));
}
