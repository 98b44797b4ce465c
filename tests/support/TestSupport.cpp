/*
 * Helpers shared by the window tests: they answer message boxes, report missing controls, check
 * layouts, save verified screenshots and handle files in a temporary working folder. Failures of
 * the look-up and screenshot helpers go through QTest::qFail, which only records them, so the
 * look-up also throws and the screenshot returns an empty path.
 */
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPushButton>
#include <QTest>

namespace testsupport {

MessageBoxAnswerer::MessageBoxAnswerer()
{
    connect(&timer_, &QTimer::timeout, this, &MessageBoxAnswerer::Poll);
    // A modal box runs its own event loop, in which this timer keeps firing, so the box is
    // answered while the code that opened it is still blocked.
    timer_.start(10);
}

void MessageBoxAnswerer::Poll()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr)
        return;
    texts.append(box->text());
    captions.append(box->windowTitle());
    icons.append(box->icon());
    // An answer is used up by the box it meets, even if that box lacks the button and falls back
    // to its default.
    QAbstractButton* button = !answers.isEmpty() ? box->button(answers.takeFirst()) : nullptr;
    if (button == nullptr)
        button = box->defaultButton();
    if (button == nullptr && !box->buttons().isEmpty())
        button = box->buttons().first();
    // A box without any button is rejected, since otherwise its event loop would keep the test
    // waiting.
    if (button != nullptr)
        button->click();
    else
        box->reject();
}

void FailMissingControl(const QObject* window, const QString& name, const char* type)
{
    const QString where =
        window == nullptr
            ? QStringLiteral("no window")
            : QStringLiteral("window %1 (%2)")
                  .arg(window->objectName(), QString::fromLatin1(window->metaObject()->className()));
    const QString message =
        QStringLiteral("no control %1 of type %2 in %3").arg(name, QString::fromLatin1(type), where);
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    throw ControlMissing(message.toStdString());
}

QStringList OverlappingControls(const QWidget& window)
{
    QStringList found;
    const auto named = [](const QWidget* w) {
        return !w->objectName().isEmpty() && !w->objectName().startsWith(QStringLiteral("qt_"));
    };
    const QList<QWidget*> all = window.findChildren<QWidget*>();
    for (const QWidget* a : all) {
        if (!a->isVisible() || a->isWindow() || !named(a) || a->parentWidget() == nullptr)
            continue;
        // A child's geometry is in its parent's coordinates, so it compares directly with the
        // parent's own rectangle.
        if (!a->parentWidget()->rect().contains(a->geometry()))
            found << a->objectName() + QStringLiteral("/outside");
        for (const QWidget* b : all) {
            // Comparing addresses reports each pair once; which name comes first therefore follows
            // memory order, not layout.
            if (a < b && b->isVisible() && !b->isWindow() && named(b) &&
                b->parentWidget() == a->parentWidget() && a->geometry().intersects(b->geometry()))
                found << a->objectName() + QLatin1Char('/') + b->objectName();
        }
    }
    return found;
}

QString SaveScreenshot(QWidget& widget, const QString& name)
{
    const QString folder = QStringLiteral(KESTRANE_SCREENSHOT_DIR);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    // Dropping the alpha channel on both sides lets the picture read back compare equal, pixel by
    // pixel.
    const QImage shown = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto fail = [&](const char* what) {
        QTest::qFail(qPrintable(QStringLiteral("screenshot %1: %2").arg(path, QString::fromLatin1(what))),
                     __FILE__, __LINE__);
        return QString();
    };
    if (shown.isNull())
        return fail("the window gave no picture");
    if (!QDir().mkpath(folder) || !shown.save(path, "PNG"))
        return fail("not saved");
    QImageReader reader(path, "png");
    reader.setDecideFormatFromContent(false);
    const QImage saved = reader.read().convertToFormat(QImage::Format_RGB32);
    if (saved != shown)
        return fail("the file does not hold the window's pixels");
    const QRgb first = shown.pixel(0, 0);
    bool drawn = false;
    for (int y = 0; y < shown.height() && !drawn; ++y)
        for (int x = 0; x < shown.width() && !drawn; ++x)
            drawn = shown.pixel(x, y) != first;
    if (!drawn)
        return fail("the window shows one flat colour");
    return path;
}

TempWorkDir::TempWorkDir() : previous_(QDir::currentPath())
{
    QDir::setCurrent(dir_.path());
}

TempWorkDir::~TempWorkDir()
{
    // Runs before dir_ is destroyed, so the process has left the folder when QTemporaryDir removes
    // it.
    QDir::setCurrent(previous_);
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void CopyFixture(const QString& fixture, const QString& to)
{
    const QString from = QStringLiteral(KESTRANE_TEST_DATA) + QLatin1Char('/') + fixture;
    // QFile::copy refuses to overwrite, so an earlier copy has to go first.
    QFile::remove(to);
    QFile::copy(from, to);
    // The copy takes over the fixture's permissions; this keeps it writable even if the fixture is
    // read-only.
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace testsupport
