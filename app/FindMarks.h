#pragma once

#include "search/SystemSearch.h"

#include <QImage>
#include <QWidget>

#include <span>

// Paints a ring in kFindMarkColour around the dot of each place on overlay,
// a transparent picture the size of the map control.
void PaintFindMarks(QImage& overlay, std::span<const GalaxyPoint> places);

// Cyan: a colour the map uses nowhere else.
inline constexpr QRgb kFindMarkColour = 0xFF00FFFF;

// The Find window's marks, laid over the galaxy map as a child of its
// control: the map's own picture stays as it is, and mouse events go through
// to the map. Hidden while there is nothing to mark.
class FindMarks final : public QWidget
{
    Q_OBJECT

public:
    explicit FindMarks(QWidget* map);

    void SetPlaces(std::span<const GalaxyPoint> places);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage overlay_;
};
