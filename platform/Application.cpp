#include "platform/Application.h"

#include "platform/Exception.h"
#include "platform/Text.h"

#include <QFont>
#include <QMessageBox>

namespace platform {

namespace {
QString applicationTitle;
}

QString ExceptionReportText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void ReportException(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, applicationTitle, ExceptionReportText(message), QMessageBox::Ok);
    // The message may quote the server's answer: never render it, never
    // offer a link in it.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ReportCurrentException()
{
    try {
        throw;
    } catch (const Exception& e) {
        ReportException(FromAnsi(e.what()));
    } catch (...) {
        ReportException(QString());
    }
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    // The main window's close ends the program, whatever else is open.
    setQuitOnLastWindowClosed(false);
    // The layouts were drawn for an 11-pixel narrow sans serif face.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);
}

Application::~Application()
{
    DestroyForms();
}

void Application::DestroyForms()
{
    // Windows go in the reverse order of their creation.
    while (!forms_.empty())
        forms_.pop_back();
    mainForm_ = nullptr;
}

void Application::SetTitle(const QString& title)
{
    applicationTitle = title;
    setApplicationName(title);
}

QString Application::Title()
{
    return applicationTitle;
}

void Application::Adopt(std::unique_ptr<Form> form)
{
    Form* raw = form.get();
    forms_.push_back(std::move(form));
    if (mainForm_ == nullptr) {
        mainForm_ = raw;
        raw->SetMainForm(true);
    }
    raw->RunCreate();
}

int Application::Run()
{
    if (mainForm_ != nullptr)
        mainForm_->Show();
    return exec();
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportCurrentException();
    }
    return false;
}

} // namespace platform
