#include "platform/Form.h"

#include "platform/Application.h"
#include "platform/ClassicKeys.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>

namespace platform {

Form::Form(QWidget* parent) : QWidget(parent, Qt::Window)
{
    // Enter on buttons and the accelerator letters work as in a classic
    // window, in every window of the program.
    ClassicKeys::Install();
}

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

void Form::SetScreenCentred()
{
    screenCentred_ = true;
    CentreOnScreen();
}

void Form::CentreOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    // The frame, where the window system has drawn it already, is centred
    // with the window.
    const QRect area = screen->availableGeometry();
    const QSize outer = frameGeometry().size();
    PlaceAt(area.center().x() - outer.width() / 2, area.center().y() - outer.height() / 2);
}

void Form::SetTitle(const QString& text)
{
    // "[*][*]" is how a title spells a literal "[*]".
    QString title = text;
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(title);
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
    // The show event comes before the window reaches the screen, so it
    // appears in its place at once.
    if (screenCentred_ && !event->spontaneous())
        CentreOnScreen();
    if (!labelsPlain_) {
        // Every label shows its text literally unless its window asks for
        // more, so a text from a file or the server is never taken for HTML.
        for (QLabel* label : findChildren<QLabel*>())
            if (label->textFormat() == Qt::AutoText)
                label->setTextFormat(Qt::PlainText);
        labelsPlain_ = true;
    }
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system (un-minimising); only a
    // show by the program is the window turning visible.
    if (!event->spontaneous())
        FormShow();
}

void Form::closeEvent(QCloseEvent* event)
{
    // The window manager's close box still works on a disabled window (the
    // main window while the preferences are open); a classic window ignores it.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    if (mainForm_)
        QCoreApplication::quit();
}

} // namespace platform
