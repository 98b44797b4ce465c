#include "app/essai3.h"

#include "app/Globals.h"
#include "find/FindForm.h"
#include "platform/Application.h"
#include "route/RoutePlanner.h"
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
