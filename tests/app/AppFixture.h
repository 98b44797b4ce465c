#pragma once

#include "app/Globals.h"
#include "app/essai3.h"
#include "platform/Application.h"
#include "platform/Colour.h"
#include "platform/Image.h"
#include "store/Catalogue.h"
#include "store/CatalogueRead.h"
#include "tests/app/AppControls.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QCursor>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <memory>

// A whole Kestrane (five windows) started in a temporary working folder that
// holds the given catalogue files, as the entry routine starts it.
class KestraneRun final
{
public:
    explicit KestraneRun(const QByteArray& systems = {}, const QByteArray& planets = {},
                         const QByteArray& config = {})
    {
        if (!systems.isNull())
            testsupport::WriteFile(QStringLiteral("systems.dat"), systems);
        if (!planets.isNull())
            testsupport::WriteFile(QStringLiteral("planets.dat"), planets);
        if (!config.isNull())
            testsupport::WriteFile(QStringLiteral("config.conf"), config);
        Start();
    }

    // Starts in a working folder seeded with a copy of every file below folder.
    struct SeedFrom
    {
        QString folder;
    };
    explicit KestraneRun(const SeedFrom& seed)
    {
        QDirIterator files(seed.folder, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString from = files.next();
            const QString to = QDir(seed.folder).relativeFilePath(from);
            QDir().mkpath(QFileInfo(to).path());
            QFile::copy(from, to);
        }
        Start();
    }

    // Starts as the program does: the files are read from before the
    // windows exist, and the main window is left to be shown.
    struct AsTheProgram
    {
    };
    KestraneRun(AsTheProgram, const QByteArray& systems, const QByteArray& planets)
    {
        testsupport::WriteFile(QStringLiteral("systems.dat"), systems);
        testsupport::WriteFile(QStringLiteral("planets.dat"), planets);
        auto reading = std::make_unique<CatalogueRead>();
        App()->SetTitle(QStringLiteral("Kestrane"));
        CreateKestraneWindows(*App(), *catalogue_);
        Form1->TakeStartedRead(std::move(reading));
        Form1->LoadCatalogue(0);
    }

    // Ends the program and starts it again in the same working folder, as
    // the program starts: the files are read from before the windows exist.
    // The message boxes are still answered and recorded.
    void Restart()
    {
        App()->DestroyForms();
        ResetKestraneGlobals();
        catalogue_ = std::make_unique<Catalogue>();
        auto reading = std::make_unique<CatalogueRead>();
        CreateKestraneWindows(*App(), *catalogue_);
        Form1->TakeStartedRead(std::move(reading));
        Form1->LoadCatalogue(0);
        Form1->show();
        if (!QTest::qWaitForWindowExposed(Form1))
            qWarning("the main window was not exposed");
    }

    void Start()
    {
        App()->SetTitle(QStringLiteral("Kestrane"));
        CreateKestraneWindows(*App(), *catalogue_);
        Form1->LoadCatalogue(0);
        Form1->show();
        if (!QTest::qWaitForWindowExposed(Form1))
            qWarning("the main window was not exposed");
    }
    ~KestraneRun()
    {
        App()->DestroyForms();
        ResetKestraneGlobals();
    }
    KestraneRun(const KestraneRun&) = delete;
    KestraneRun& operator=(const KestraneRun&) = delete;

    static platform::Application* App() { return static_cast<platform::Application*>(qApp); }

    // Map pixel as an RGB colour value (red + 256 green + 65536 blue).
    static int32_t MapPixel(int x, int y)
    {
        return platform::RgbToColour(GalaxyPicDisp()->Picture().pixel(x, y));
    }
    static void ClickMap(int x, int y, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(GalaxyPicDisp(), button, Qt::NoModifier, QPoint(x, y));
    }
    static void MoveOverMap(int x, int y) { QTest::mouseMove(GalaxyPicDisp(), QPoint(x, y)); }

    // Every message box shown since the start, answered with its default button.
    const testsupport::MessageBoxAnswerer& Reports() const { return *answerer_; }
    // The next message box is answered with button instead of its default.
    void AnswerNextBox(QMessageBox::StandardButton button) { answerer_->answers.append(button); }

    Catalogue& TheCatalogue() { return *catalogue_; }

private:
    // Made before the windows and gone after them, as in the program.
    std::unique_ptr<Catalogue> catalogue_ = std::make_unique<Catalogue>();
    testsupport::TempWorkDir workDir_;
    std::unique_ptr<testsupport::MessageBoxAnswerer> answerer_ =
        std::make_unique<testsupport::MessageBoxAnswerer>();
};
