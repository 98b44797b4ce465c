/*
 * Draws square outlines around bookmarked systems on a transparent picture and shows that picture
 * over the map control. Refresh gathers the system indexes, repaints the overlay and shows or
 * hides the widget; paintEvent only copies the finished overlay. Nothing here watches the map or
 * the bookmarks, so Refresh has to be called again after either changes.
 */
#include "app/BookmarkMarks.h"

#include "store/BookmarkList.h"

#include <QPainter>

#include <algorithm>
#include <cstddef>

void PaintBookmarkMarks(QImage& overlay, std::span<const int32_t> systems, const GalaxyMap& map)
{
    const int width = overlay.width();
    const int height = overlay.height();
    if (width <= 0 || height <= 0)
        return;
    // The pixels are written straight into the picture's memory: asking the
    // picture for each line would check its sharing once a pixel.
    auto* const pixels = reinterpret_cast<QRgb*>(overlay.bits());
    // Counted in pixels, not bytes, because it offsets a QRgb pointer.
    const auto stride = static_cast<std::ptrdiff_t>(overlay.bytesPerLine() / static_cast<int>(sizeof(QRgb)));
    const auto row = [&](int y, int left, int right) {
        if (y < 0 || y >= height)
            return;
        // A dot near the edge has part of its square off the picture: with at.x() = 2, left is -4
        // and the line starts at 0.
        left = std::max(left, 0);
        right = std::min(right, width - 1);
        if (left <= right)
            std::fill(pixels + y * stride + left, pixels + y * stride + right + 1, kBookmarkMarkColour);
    };
    const auto column = [&](int x, int top, int bottom) {
        if (x < 0 || x >= width)
            return;
        for (int y = std::max(top, 0); y <= std::min(bottom, height - 1); ++y)
            pixels[y * stride + x] = kBookmarkMarkColour;
    };
    const int count = map.SystemCount();
    for (const int32_t system : systems) {
        // Checked before SystemPoint, which reads the map's list at this index.
        if (system < 0 || system >= count)
            continue;
        const QPoint at = map.SystemPoint(system);
        if (!map.OnPicture(at))
            continue;
        // Columns and rows from at - reach to at + reach - 1, as PaintDot covers them.
        const int left = at.x() - kBookmarkMarkReach;
        const int right = at.x() + kBookmarkMarkReach - 1;
        const int top = at.y() - kBookmarkMarkReach;
        const int bottom = at.y() + kBookmarkMarkReach - 1;
        row(top, left, right);
        row(bottom, left, right);
        // The rows have painted the corners already: for at.y() = 100 they lie on 94 and 105, and
        // the columns fill 95 to 104.
        column(left, top + 1, bottom - 1);
        column(right, top + 1, bottom - 1);
    }
}

BookmarkMarks::BookmarkMarks(QWidget* control, const GalaxyMap& map, const BookmarkList& bookmarks)
    : QWidget(control), map_(map), bookmarks_(bookmarks)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(control->rect());
    hide();
}

void BookmarkMarks::SetAll(bool all)
{
    all_ = all;
    Refresh();
}

void BookmarkMarks::Refresh()
{
    systems_.clear();
    if (all_) {
        for (int32_t p = 0; p < bookmarks_.Count(); ++p)
            if (bookmarks_.At(p).system >= 0)
                systems_.push_back(bookmarks_.At(p).system);
    } else if (const int32_t highlighted = map_.Highlighted();
               highlighted >= 0 && bookmarks_.OfSystem(highlighted) >= 0) {
        systems_.push_back(highlighted);
    }
    if (systems_.empty()) {
        hide();
        return;
    }
    // Comes before the size check below, so that a resized control gets an overlay of its new
    // size.
    setGeometry(parentWidget()->rect());
    if (overlay_.size() != size())
        overlay_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    // A reused overlay still holds the marks of the last Refresh.
    overlay_.fill(Qt::transparent);
    PaintBookmarkMarks(overlay_, systems_, map_);
    show();
    update();
}

void BookmarkMarks::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), overlay_);
}
