#include "app/essai3.h"

#include "app/Globals.h"
#include "bookmarks/BookmarkForm.h"
#include "find/FindForm.h"
#include "platform/Application.h"
#include "settings/Unit1.h"
#include "settings/Unit3.h"
#include "store/Catalogue.h"
#include "store/CatalogueRead.h"
#include "travel/myTrabelForm.h"
#include "viewer/Unit2.h"

#include <QIcon>
#include <QKeySequence>
#include <QShortcut>

#include <memory>
#include <utility>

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
}

int RunKestrane(int argc, char** argv)
{
    // The catalogue files are read while Qt and the windows start.
    auto reading = std::make_unique<CatalogueRead>();
    // Made before the application, so that it outlasts every window.
    Catalogue catalogue;
    platform::Application application(argc, argv);
    try {
        application.SetTitle(QStringLiteral("Kestrane"));
        application.setWindowIcon(QIcon(ProductPicture()));
        CreateKestraneWindows(application, catalogue);
        Form1->TakeStartedRead(std::move(reading));
        Form1->LoadCatalogue(0);
        application.Run();
    } catch (...) {
        platform::ReportCurrentException();
    }
    return 0;
}
