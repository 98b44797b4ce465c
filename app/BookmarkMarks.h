#pragma once

#include "app/GalaxyMap.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <span>
#include <vector>

class BookmarkList;

// Magenta: a colour the map and the Find marks use nowhere else.
inline constexpr QRgb kBookmarkMarkColour = 0xFFFF00FF;
// Half the side of a bookmark's square: its one-pixel outline runs 6 pixels
// from the dot's centre, clear of the green highlight and of a Find ring.
inline constexpr int kBookmarkMarkReach = 6;

// Paints a square outline in kBookmarkMarkColour around the dot of each of
// the systems (indexes in the map's list) that the map's current view shows,
// on overlay, a transparent picture the size of the map control.
void PaintBookmarkMarks(QImage& overlay, std::span<const int32_t> systems, const GalaxyMap& map);

// The bookmarks' marks, laid over the galaxy map as a child of its control,
// as the Find marks are: the map's own picture, its hit test and its
// highlight stay as they are, and mouse events go through to the map. Marks
// every bookmarked system while asked to, and otherwise only the highlighted
// system when it is bookmarked; hidden while there is nothing to mark.
class BookmarkMarks final : public QWidget
{
    Q_OBJECT

public:
    BookmarkMarks(QWidget* control, const GalaxyMap& map, const BookmarkList& bookmarks);

    void SetAll(bool all);
    // Draws the marks again for the bookmarks, the highlight and the view as they are now.
    void Refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const GalaxyMap& map_;
    const BookmarkList& bookmarks_;
    bool all_ = false;
    std::vector<int32_t> systems_;
    QImage overlay_;
};
