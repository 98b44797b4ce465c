/*
 * The control keeps one picture and passes mouse presses, moves and wheel turns on as signals,
 * with positions rounded to whole pixels. A new picture or a refresh only schedules a repaint,
 * which draws the picture as it stands by then.
 */
#include "platform/Image.h"

#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>

namespace platform {

namespace {

// A screen reader announces an image control as a picture, not as a bare
// client area.
QAccessibleInterface* AccessibleImage(const QString& key, QObject* object)
{
    // Qt asks again with the names of base classes, so a class derived from Image matches too;
    // null leaves the object to other factories.
    if (key == QLatin1String(Image::staticMetaObject.className()) && object != nullptr &&
        object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    return nullptr;
}

} // namespace

Image::Image(QWidget* parent) : QWidget(parent)
{
    [[maybe_unused]] static const bool accessibleAsPicture = [] {
        QAccessible::installFactory(AccessibleImage);
        return true;
    }();
    // Without tracking, moves would arrive only while a button is held.
    setMouseTracking(true);
}

void Image::SetPicture(const QImage& picture)
{
    picture_ = picture;
    update();
}

void Image::Refresh()
{
    update();
}

void Image::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), picture_);
}

void Image::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    Q_EMIT MouseDown(event->button(), event->modifiers(), at.x(), at.y());
}

void Image::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    Q_EMIT MouseMove(event->buttons(), event->modifiers(), at.x(), at.y());
}

void Image::wheelEvent(QWheelEvent* event)
{
    const QPoint at = event->position().toPoint();
    Q_EMIT MouseWheel(event->angleDelta().y(), event->modifiers(), at.x(), at.y());
    event->accept();
}

} // namespace platform
