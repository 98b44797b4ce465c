#include "platform/Placement.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <cstdlib>
#include <limits>

namespace platform {

QPoint UncoveredPlace(const QSize& size, const QPoint& centre, const QRect& area, const QList<QRect>& covers)
{
    const QPoint centred(centre.x() - size.width() / 2, centre.y() - size.height() / 2);
    // The nearest free place touches the centred one, an edge of the area or
    // an edge of a cover on each axis: only those corners need trying.
    QList<int> lefts = {centred.x(), area.left(), area.right() + 1 - size.width()};
    QList<int> tops = {centred.y(), area.top(), area.bottom() + 1 - size.height()};
    for (const QRect& cover : covers) {
        lefts << cover.left() - size.width() << cover.right() + 1;
        tops << cover.top() - size.height() << cover.bottom() + 1;
    }
    QPoint best = centred;
    int bestDistance = std::numeric_limits<int>::max();
    for (const int left : lefts) {
        for (const int top : tops) {
            const QRect place(QPoint(left, top), size);
            if (!area.contains(place))
                continue;
            bool covered = false;
            for (const QRect& cover : covers)
                covered = covered || cover.intersects(place);
            const int distance = std::abs(left - centred.x()) + std::abs(top - centred.y());
            if (!covered && distance < bestDistance) {
                best = place.topLeft();
                bestDistance = distance;
            }
        }
    }
    return best;
}

void PlaceUncovered(QWidget& window, const QWidget& owner)
{
    QList<QRect> covers;
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != &window && other != &owner && other->isVisible())
            covers << other->frameGeometry();

    // The frame the window system will draw around the window, taken from
    // the owner's; nothing before the window has been shown.
    const QRect ownerFrame = owner.frameGeometry();
    const QRect ownerClient = owner.geometry();
    const QSize frameExtra = ownerFrame.size() - ownerClient.size();
    const QSize outer = window.size() + frameExtra;

    const QScreen* screen = owner.screen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : ownerFrame;
    window.move(UncoveredPlace(outer, ownerFrame.center(), area, covers));
}

} // namespace platform
