#include "app/essai3.h"

#include "app/Globals.h"
#include "common/FolderLock.h"
#include "common/MemoryRelease.h"
#include "bookmarks/BookmarkForm.h"
#include "find/FindForm.h"
#include "platform/Application.h"
#include "platform/FolderPeer.h"
#include "route/RoutePlanner.h"
#include "settings/Unit1.h"
#include "settings/Unit3.h"
#include "store/Catalogue.h"
#include "store/CatalogueRead.h"
#include "store/UpdateHistory.h"
#include "travel/myTrabelForm.h"
#include "viewer/Unit2.h"

#include <QDir>
#include <QIcon>
#include <QKeySequence>
#include <QShortcut>

#include <cstdio>
#include <memory>
#include <utility>

namespace {

// Another copy holds the working folder: it is asked to come to the front,
// and where it cannot be, the player is told which process holds the folder.
// Nothing in the folder is touched.
int AnswerSecondStart(int argc, char** argv, const FolderLock& lock)
{
    platform::Application application(argc, argv);
    application.SetTitle(QStringLiteral("Kestrane"));
    if (platform::FolderPeer::AskToRaise(QDir::currentPath()))
        return 0;
    QString holder = QStringLiteral("another process");
    if (lock.Holder() > 0)
        holder = QStringLiteral("process ") + QString::number(lock.Holder());
    const QString message = QStringLiteral("The working folder %1 is in use by %2, another Kestrane. Close "
                                           "it first, or start this one in another folder")
                                .arg(QDir::toNativeSeparators(QDir::currentPath()), holder);
    std::fprintf(stderr, "kestrane: %s.\n", qPrintable(message));
    std::fflush(stderr);
    platform::ReportException(message);
    return 1;
}

} // namespace

void CreateKestraneWindows(platform::Application& application, Catalogue& catalogue)
{
    Form1 = application.CreateForm<TForm1>(catalogue);
    Form2 = application.CreateForm<TForm2>(catalogue);
    TravelForm = application.CreateForm<TTravelForm>(catalogue.Systems());
    PrefForm = application.CreateForm<TPrefForm>(
        PrefFormLinks{Form1, Form2, TravelForm, Form1, &catalogue.Config()});
    AboutBox = application.CreateForm<TAboutBox>();
    FindForm = application.CreateForm<TFindForm>(catalogue, *Form1);
    // Ctrl+F opens the Find window from the main window and the viewer.
    for (QWidget* window : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(Form2)}) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), window);
        QObject::connect(shortcut, &QShortcut::activated, FindForm, &TFindForm::Open);
    }
    BookmarkForm = application.CreateForm<TBookmarkForm>(catalogue, *Form1);
    // Ctrl+B opens the Bookmarks window from both; Ctrl+D in the viewer
    // bookmarks the system it shows (the main window's own takes the list's).
    for (QWidget* window : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(Form2)}) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_B), window);
        QObject::connect(shortcut, &QShortcut::activated, BookmarkForm, &TBookmarkForm::Open);
    }
    auto* bookmark = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), Form2);
    QObject::connect(bookmark, &QShortcut::activated, Form2, [&catalogue] {
        const CSystem_List& systems = catalogue.Systems();
        for (int32_t i = 0; i < systems.GetCount(); ++i)
            if (systems.GetId(i) == ViewerSystemId) {
                ToggleBookmark(Form2, catalogue.Bookmarks(), i);
                return;
            }
    });
    RouteForm = application.CreateForm<TRoutePlanner>(catalogue, *TravelForm, *Form1);
    // Ctrl+R opens the Route Planner from the main window, the viewer and
    // the Find window, which also hands it its results.
    for (QWidget* window :
         {static_cast<QWidget*>(Form1), static_cast<QWidget*>(Form2), static_cast<QWidget*>(FindForm)}) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), window);
        QObject::connect(shortcut, &QShortcut::activated, RouteForm, &TRoutePlanner::Open);
    }
    QObject::connect(FindForm, &TFindForm::addToRoute, RouteForm, &TRoutePlanner::AddSystem);
    QObject::connect(FindForm, &TFindForm::addAllToRoute, RouteForm,
                     [](const std::vector<int32_t>& indexes) { RouteForm->AddSystems(indexes); });
    QObject::connect(BookmarkForm, &TBookmarkForm::addToRoute, RouteForm,
                     [](const std::vector<int32_t>& systems) { RouteForm->AddSystems(systems); });
}

int RunKestrane(int argc, char** argv)
{
    ReturnLargeBlocksWhenFreed();
    // One program a working folder, taken before anything in it is read. A
    // folder where no lock can be made (read-only, say) is used without one.
    auto lock = std::make_unique<FolderLock>("kestrane.lock");
    if (lock->HeldByOther())
        return AnswerSecondStart(argc, argv, *lock);
    // An undo that a kill interrupted is completed before the files are read.
    FinishInterruptedUndo();
    // The catalogue files are read while Qt and the windows start.
    auto reading = std::make_unique<CatalogueRead>();
    // Made before the application, so that it outlasts every window.
    Catalogue catalogue;
    catalogue.HoldFolder(std::move(lock));
    platform::Application application(argc, argv);
    try {
        application.SetTitle(QStringLiteral("Kestrane"));
        application.setWindowIcon(QIcon(ProductPicture()));
        CreateKestraneWindows(application, catalogue);
        // A second start on this folder brings the main window to the front.
        const platform::FolderPeer peer(QDir::currentPath(), [] {
            Form1->showNormal();
            Form1->raise();
            Form1->activateWindow();
        });
        Form1->TakeStartedRead(std::move(reading));
        Form1->LoadCatalogue(0);
        application.Run();
    } catch (...) {
        platform::ReportCurrentException();
    }
    return 0;
}
