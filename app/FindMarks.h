#pragma once

#include "app/GalaxyMap.h"
#include "search/SystemSearch.h"

#include <QImage>
#include <QWidget>

#include <span>
#include <vector>

// Paints a ring in kFindMarkColour around the dot of each place on overlay,
// a transparent picture the size of the map control, where the map's current
// view shows it.
void PaintFindMarks(QImage& overlay, std::span<const GalaxyPoint> places, const GalaxyMap& map);

// Cyan: a colour the map uses nowhere else.
inline constexpr QRgb kFindMarkColour = 0xFF00FFFF;

// The Find window's marks, laid over the galaxy map as a child of its
// control: the map's own picture stays as it is, and mouse events go through
// to the map. Hidden while there is nothing to mark.
class FindMarks final : public QWidget
{
    Q_OBJECT

public:
    FindMarks(QWidget* control, const GalaxyMap& map);

    void SetPlaces(std::span<const GalaxyPoint> places);
    // Draws the marks again where the map's view now shows their places.
    void FollowView();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Paint();

    const GalaxyMap& map_;
    // A copy of the places, kept to follow the view when it zooms or pans;
    // its room is reused from one keystroke to the next.
    std::vector<GalaxyPoint> places_;
    QImage overlay_;
};
