#pragma once

#include "app/GalaxyMap.h"
#include "route/BestOrder.h"

#include <QImage>
#include <QWidget>

#include <span>
#include <vector>

// Solid yellow, drawn without antialiasing so that every pixel of the route
// has exactly this colour.
inline constexpr QRgb kRouteColour = 0xFFFFFF00;
// From this zoom level up, each stop's number shows beside its dot.
inline constexpr int32_t kRouteNumbersZoom = 4;

// Draws the route through places onto layer as map's view shows them: a
// line from each stop to the next (and back to the first on a round trip),
// and the stops' numbers when zoomed in far enough.
void PaintRoute(QImage& layer, std::span<const RoutePlace> places, bool roundTrip, const GalaxyMap& map);

// The Route Planner's route, laid over the galaxy map as a child of its
// control like the Find marks: the map's own picture stays as it is, and
// mouse events go through to the map. Hidden while there is no route.
class RouteMarks final : public QWidget
{
    Q_OBJECT

public:
    RouteMarks(QWidget* control, const GalaxyMap& map);

    void SetRoute(std::span<const RoutePlace> places, bool roundTrip);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const GalaxyMap& map_;
    std::vector<RoutePlace> places_;
    bool roundTrip_ = false;
    // The route as drawn, laid over the map in one go.
    QImage layer_;
};
