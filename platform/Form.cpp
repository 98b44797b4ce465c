#include "platform/Form.h"

#include "platform/Application.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QShowEvent>

namespace platform {

Form::Form(QWidget* parent) : QWidget(parent, Qt::Window) {}

void Form::Show()
{
    if (!isVisible())
        show();
    raise();
    activateWindow();
}

void Form::Hide()
{
    hide();
}

void Form::PlaceAt(int left, int top)
{
    move(left, top);
}

void Form::FixSize()
{
    setFixedSize(size());
}

void Form::SetStayOnTop()
{
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void Form::RunCreate()
{
    try {
        FormCreate();
    } catch (...) {
        ReportCurrentException();
    }
}

void Form::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system (un-minimising); only a
    // show by the program is the window turning visible.
    if (!event->spontaneous())
        FormShow();
}

void Form::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
    if (mainForm_)
        QCoreApplication::quit();
}

} // namespace platform
