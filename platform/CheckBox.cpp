#include "platform/CheckBox.h"

#include <QMouseEvent>

namespace platform {

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent)
{
    // toggled, not clicked: it also fires when code changes the state.
    connect(this, &QCheckBox::toggled, this, [this] { Q_EMIT Click(); });
}

bool CheckBox::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

void CheckBox::mousePressEvent(QMouseEvent* event)
{
    QCheckBox::mousePressEvent(event);
    // Keep the other buttons' presses here so their release reaches the box.
    event->accept();
}

void CheckBox::mouseReleaseEvent(QMouseEvent* event)
{
    QCheckBox::mouseReleaseEvent(event);
    const QPoint at = event->position().toPoint();
    // A release that has left the box toggled nothing: it is no mouse-up of
    // the box, or its handler would change an option the box does not show.
    if (!rect().contains(at))
        return;
    Q_EMIT MouseUp(event->button(), event->modifiers(), at.x(), at.y());
}

} // namespace platform
