#pragma once

#include "app/GalaxyMap.h"
#include "search/SystemSearch.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <span>
#include <vector>

// Paints the marks of the places that the map's current view shows on
// overlay, a transparent picture the size of the map control: a ring in
// kFindMarkColour around each dot, or, where those rings would cover more
// than a tenth of the picture, the dot's own pixels in that colour, so that
// a dense set of matches still leaves the map readable.
// Cyan: a colour the map uses nowhere else.
inline constexpr QRgb kFindMarkColour = 0xFF00FFFF;
// Green-blue, for the systems the last update added.
inline constexpr QRgb kAddedMarkColour = 0xFF00A0FF;

void PaintFindMarks(QImage& overlay, std::span<const GalaxyPoint> places, const GalaxyMap& map,
                    QRgb colour = kFindMarkColour);
// Orange, for the result Enter would take: its ring, larger than a Find
// ring, or an arrow at the map's edge when it lies off a zoomed view.
inline constexpr QRgb kCurrentResultColour = 0xFFFF8000;

// The Find window's marks, laid over the galaxy map as a child of its
// control: the map's own picture stays as it is, and mouse events go through
// to the map. Hidden while there is nothing to mark.
class FindMarks final : public QWidget
{
    Q_OBJECT

public:
    // The marks are drawn in colour.
    FindMarks(QWidget* control, const GalaxyMap& map, QRgb colour = kFindMarkColour);

    void SetPlaces(std::span<const GalaxyPoint> places);
    // The result Enter would take, as its index in the map's list; -1 for none.
    void SetCurrent(int32_t index);
    // Draws the marks again where the map's view now shows their places.
    void FollowView();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Paint();
    // Above the marks, after the green highlight.
    void PaintCurrent(QPainter& painter) const;

    const GalaxyMap& map_;
    QRgb colour_;
    int32_t current_ = -1;
    // A copy of the places, kept to follow the view when it zooms or pans;
    // its room is reused from one keystroke to the next.
    std::vector<GalaxyPoint> places_;
    QImage overlay_;
};
