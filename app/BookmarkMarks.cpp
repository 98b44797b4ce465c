#include "app/BookmarkMarks.h"

#include "store/BookmarkList.h"

#include <QPainter>

void PaintBookmarkMarks(QImage& overlay, std::span<const int32_t> systems, const GalaxyMap& map)
{
    const int width = overlay.width();
    const int height = overlay.height();
    const auto set = [&](int x, int y) {
        if (x >= 0 && x < width && y >= 0 && y < height)
            reinterpret_cast<QRgb*>(overlay.scanLine(y))[x] = kBookmarkMarkColour;
    };
    const int count = map.SystemCount();
    for (const int32_t system : systems) {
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
        for (int x = left; x <= right; ++x) {
            set(x, top);
            set(x, bottom);
        }
        for (int y = top + 1; y < bottom; ++y) {
            set(left, y);
            set(right, y);
        }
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
    setGeometry(parentWidget()->rect());
    if (overlay_.size() != size())
        overlay_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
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
