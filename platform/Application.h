#pragma once

#include "platform/Form.h"

#include <QApplication>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace platform {

// The text the standard exception report shows for a message: a full stop is
// appended when the message is not empty and its last character sorts after '.'.
QString ExceptionReportText(const QString& message);

// The standard exception report: a message box captioned with the application
// title, with an error icon, an OK button and the message.
void ReportException(const QString& message);

// Reports the exception being handled (call inside a catch block): a platform
// Exception shows its message, anything else an empty one.
void ReportCurrentException();

// The application object. It owns the windows, creates them in order, runs
// the message loop and reports every exception that escapes an event handler,
// after which the loop goes on.
class Application final : public QApplication
{
    Q_OBJECT

public:
    Application(int& argc, char** argv);
    ~Application() override;

    void SetTitle(const QString& title);
    static QString Title();

    // Constructs a window; its create handler runs as part of the creation, and
    // an exception from it is reported without stopping the creation. The first
    // window created is the main window.
    template <class T, class... Args> T* CreateForm(Args&&... args)
    {
        auto form = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = form.get();
        Adopt(std::move(form));
        return raw;
    }

    // Destroys every window, the last created first (tests start afresh).
    void DestroyForms();

    // Shows the main window and dispatches events until it is closed.
    int Run();

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void Adopt(std::unique_ptr<Form> form);

    std::vector<std::unique_ptr<Form>> forms_;
    Form* mainForm_ = nullptr;
};

} // namespace platform
