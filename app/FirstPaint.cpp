/*
 * Runs a callback once, just after a window's first paint event, through an event filter that
 * deletes itself afterwards.
 */
#include "app/FirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

// A child of the window, so that it goes with it.
class FirstPaintWatch final : public QObject
{
public:
    FirstPaintWatch(QWidget* window, std::function<void()> step) : QObject(window), step_(std::move(step))
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !posted_) {
            posted_ = true;
            // The filter sees the event before the window has painted, so the step waits for the
            // event loop; posted_ stops further paints from queuing it again.
            QTimer::singleShot(0, this, [this] {
                step_();
                deleteLater();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> step_;
    bool posted_ = false;
};

} // namespace

void AfterFirstPaint(QWidget* window, std::function<void()> step)
{
    new FirstPaintWatch(window, std::move(step));
}
