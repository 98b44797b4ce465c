#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace platform {

// The top-left corner for a rectangle of the given size inside area that
// overlaps none of the covers, as near to centre as can be; centred on
// centre when no such place exists.
QPoint UncoveredPlace(const QSize& size, const QPoint& centre, const QRect& area, const QList<QRect>& covers);

// Moves window (a top-level window about to be shown) where no other
// visible window of the program covers it, as near the centre of owner as
// can be, on owner's screen. The window frame is reckoned as wide as
// owner's.
void PlaceUncovered(QWidget& window, const QWidget& owner);

} // namespace platform
