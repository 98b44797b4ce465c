#include "app/RouteMarks.h"

#include "common/IntToDecimal.h"

#include <QFont>
#include <QPainter>
#include <QPen>

#include <string>

namespace {

// The highlighted system's dot as the map draws it, to lay over the route.
QImage HighlightPicture()
{
    QImage picture(4, 4, QImage::Format_RGB32);
    PaintHighlight(2, 2, picture);
    return picture;
}

} // namespace

void PaintRoute(QPainter& painter, std::span<const RoutePlace> places, bool roundTrip, const GalaxyMap& map)
{
    if (places.empty())
        return;
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setPen(QPen(QColor::fromRgb(kRouteColour), 1));
    // A dot's centre is the corner ScreenPoint gives.
    std::vector<QPoint> points;
    points.reserve(places.size() + 1);
    for (const RoutePlace place : places)
        points.push_back(map.ScreenPoint(place.x, place.y));
    if (roundTrip && places.size() > 1)
        points.push_back(points.front());
    painter.drawPolyline(points.data(), static_cast<int>(points.size()));

    if (map.Zoom() < kRouteNumbersZoom)
        return;
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    const QRect view(0, 0, painter.device()->width(), painter.device()->height());
    for (std::size_t i = 0; i < places.size(); ++i) {
        const QPoint at = points[i];
        if (!view.adjusted(-40, -20, 20, 20).contains(at))
            continue;
        painter.drawText(at + QPoint(4, -3), QString::fromLatin1(DecimalText(static_cast<int32_t>(i + 1))));
    }
}

RouteMarks::RouteMarks(QWidget* control, const GalaxyMap& map) : QWidget(control), map_(map)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(control->rect());
    hide();
}

void RouteMarks::SetRoute(std::span<const RoutePlace> places, bool roundTrip)
{
    places_.assign(places.begin(), places.end());
    roundTrip_ = roundTrip;
    if (places_.empty()) {
        hide();
        return;
    }
    setGeometry(parentWidget()->rect());
    show();
    raise();
    update();
}

void RouteMarks::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintRoute(painter, places_, roundTrip_, map_);
    const int32_t highlighted = map_.Highlighted();
    if (highlighted >= 0 && highlighted < map_.SystemCount()) {
        // The selected system stays visible above the route, as the map
        // draws it.
        static const QImage highlight = HighlightPicture();
        painter.drawImage(map_.SystemPoint(highlighted) - QPoint(2, 2), highlight);
    }
}
