#include "platform/Placement.h"

#include <QApplication>
#include <QMargins>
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
    // The frame the window system draws around a window, taken from the
    // owner's: a window shown a moment ago may not know its own yet, and this
    // one has none before it is shown.
    const QRect ownerFrame = owner.frameGeometry();
    const QRect ownerClient = owner.geometry();
    const QMargins frame(ownerClient.left() - ownerFrame.left(), ownerClient.top() - ownerFrame.top(),
                         ownerFrame.right() - ownerClient.right(),
                         ownerFrame.bottom() - ownerClient.bottom());

    QList<QRect> covers;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == &window || other == &owner || !other->isVisible())
            continue;
        const QRect known = other->frameGeometry();
        if (known != other->geometry()) {
            covers << known;
            continue;
        }
        // Frame not known yet: the window system may put the frame where the
        // window was asked to go, or frame the window where it stands.
        covers << QRect(known.topLeft(), known.size().grownBy(frame)).united(known.marginsAdded(frame));
    }

    const QScreen* screen = owner.screen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : ownerFrame;
    const QSize outer = window.size().grownBy(frame);
    const QPoint place = UncoveredPlace(outer, ownerFrame.center(), area, covers);
    // The window's own rectangle, inside its frame.
    window.setGeometry(QRect(place + QPoint(frame.left(), frame.top()), window.size()));
}

} // namespace platform
