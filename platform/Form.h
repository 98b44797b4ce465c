#pragma once

#include <QWidget>

namespace platform {

// A window of the application. Show makes it visible and brings it to the
// front; its show handler runs only when it turns visible. Closing the main
// window ends the program; closing any other window only hides it. A
// disabled window cannot be closed.
class Form : public QWidget
{
    Q_OBJECT

public:
    explicit Form(QWidget* parent = nullptr);

    void Show();
    void Hide();

    // Places the window at a screen position (its frame's top-left corner).
    void PlaceAt(int left, int top);
    // Minimum and maximum size both equal to the current client size.
    void FixSize();
    void SetStayOnTop();
    // Centred on the screen every time it turns visible, wherever the user
    // moved it before.
    void SetScreenCentred();
    // The caption, shown literally: Qt would take "[*]" in a title for the
    // modified-marker placeholder and drop it.
    void SetTitle(const QString& text);

    void SetMainForm(bool main) { mainForm_ = main; }

    // Runs the create handler once, reporting an exception without letting it
    // stop the creation.
    void RunCreate();

protected:
    virtual void FormCreate() {}
    virtual void FormShow() {}
    virtual void FormClose() {}

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CentreOnScreen();

    bool mainForm_ = false;
    bool screenCentred_ = false;
    bool labelsPlain_ = false;
};

} // namespace platform
