#pragma once

#include <QByteArray>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <stdexcept>
#include <string>

namespace testsupport {

// Answers every modal message box that opens while it lives: records its
// caption, text and icon, then presses the button the test asked for, or
// else its default (or first) one.
class MessageBoxAnswerer final : public QObject
{
    Q_OBJECT

public:
    MessageBoxAnswerer();

    QStringList texts;
    QStringList captions;
    QList<QMessageBox::Icon> icons;
    // The buttons the coming boxes are answered with, first first; a box
    // past them, or without such a button, gets its default one.
    QList<QMessageBox::StandardButton> answers;

private:
    void Poll();
    QTimer timer_;
};

// Thrown after a failed look-up has been reported, to leave the test function.
class ControlMissing final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reports a failed look-up of name below window as the running test's
// failure, then throws ControlMissing.
[[noreturn]] void FailMissingControl(const QObject* window, const QString& name, const char* type);

// The control called name below window, of type T. A control that is not
// there, or not a T, fails the test with a message naming it instead of
// leaving a null pointer to crash on.
template <typename T = QWidget> T* Control(const QObject* window, const QString& name)
{
    T* control = window != nullptr ? window->findChild<T*>(name) : nullptr;
    if (control == nullptr)
        FailMissingControl(window, name, T::staticMetaObject.className());
    return control;
}

// Pairs of visible controls with the same parent whose rectangles overlap,
// and controls that reach outside their parent, as "A/B" and "A/outside":
// what a caption that outgrew its room, or a misplaced control, looks like.
QStringList OverlappingControls(const QWidget& window);

// Saves a picture of widget as name.png in the screenshot folder for people
// to look at, and checks that the file holds what the widget shows: read back
// pixel for pixel, and not one flat colour. Returns the path; empty (with the
// test failed) when any of it does not hold.
QString SaveScreenshot(QWidget& widget, const QString& name);

// A fresh temporary folder made the working directory while it lives.
class TempWorkDir final
{
public:
    TempWorkDir();
    ~TempWorkDir();
    TempWorkDir(const TempWorkDir&) = delete;
    TempWorkDir& operator=(const TempWorkDir&) = delete;

    QString Path() const { return dir_.path(); }
    QString FilePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// Writes bytes to a file (in the working directory when relative).
void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);
// Copies a fixture from tests/data into the working directory.
void CopyFixture(const QString& fixture, const QString& to);

// The object whose slots are the program's tests; defined by
// KESTRANE_TEST_MAIN and called by the shared main.
std::unique_ptr<QObject> MakeTestObject();

} // namespace testsupport

// Names the test class of a window test program, which runs under the
// shared main (tests/support/TestMain.cpp).
#define KESTRANE_TEST_MAIN(TestClass)                                                                        \
    std::unique_ptr<QObject> testsupport::MakeTestObject()                                                   \
    {                                                                                                        \
        return std::make_unique<TestClass>();                                                                \
    }
