#include "app/RouteMarks.h"

#include "common/IntToDecimal.h"

#include <QFont>
#include <QPainter>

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

void PaintRoute(QImage& layer, std::span<const RoutePlace> places, bool roundTrip, const GalaxyMap& map)
{
    if (places.empty())
        return;
    // A dot's centre is the corner ScreenPoint gives. Qt's line stroker
    // takes milliseconds over a thousand legs across the map; stepping the
    // pixels here takes a fraction of one.
    std::vector<QPoint> points;
    points.reserve(places.size() + 1);
    for (const RoutePlace place : places)
        points.push_back(map.ScreenPoint(place.x, place.y));
    if (roundTrip && places.size() > 1)
        points.push_back(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        PaintSegment(points[i - 1], points[i], layer, kRouteColour);

    if (map.Zoom() < kRouteNumbersZoom)
        return;
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setPen(QColor::fromRgb(kRouteColour));
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    const QRect view = layer.rect().adjusted(-40, -20, 20, 20);
    for (std::size_t i = 0; i < places.size(); ++i) {
        const QPoint at = points[i];
        if (view.contains(at))
            painter.drawText(at + QPoint(4, -3),
                             QString::fromLatin1(DecimalText(static_cast<int32_t>(i + 1))));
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
    if (layer_.size() != size())
        layer_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    layer_.fill(Qt::transparent);
    PaintRoute(layer_, places_, roundTrip_, map_);
    QPainter painter(this);
    painter.drawImage(0, 0, layer_);
    const int32_t highlighted = map_.Highlighted();
    if (highlighted >= 0 && highlighted < map_.SystemCount()) {
        // The selected system stays visible above the route, as the map
        // draws it.
        static const QImage highlight = HighlightPicture();
        painter.drawImage(map_.SystemPoint(highlighted) - QPoint(2, 2), highlight);
    }
}
