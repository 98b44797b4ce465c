#include "app/essai3.h"

#include "app/CatalogueRead.h"
#include "find/FindForm.h"
#include "platform/Application.h"
#include "settings/Unit1.h"
#include "settings/Unit3.h"
#include "travel/myTrabelForm.h"
#include "viewer/Unit2.h"

#include <QIcon>
#include <QKeySequence>
#include <QShortcut>

#include <memory>
#include <utility>

void CreateKestraneWindows(platform::Application& application)
{
    Form1 = application.CreateForm<TForm1>();
    Form2 = application.CreateForm<TForm2>(Form1->Systems);
    TravelForm = application.CreateForm<TTravelForm>(Form1->Systems);
    PrefForm = application.CreateForm<TPrefForm>(
        PrefFormLinks{Form1, Form2, TravelForm, Form1, Form1->Config.get()});
    AboutBox = application.CreateForm<TAboutBox>();
    FindForm = application.CreateForm<TFindForm>(Form1->Systems, Form2->Planets(), *Form1);
    // Ctrl+F opens the Find window from the main window and the viewer.
    for (QWidget* window : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(Form2)}) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), window);
        QObject::connect(shortcut, &QShortcut::activated, FindForm, &TFindForm::Open);
    }
}

int RunKestrane(int argc, char** argv)
{
    // The catalogue files are read while Qt and the windows start.
    auto reading = std::make_unique<CatalogueRead>();
    platform::Application application(argc, argv);
    try {
        application.SetTitle(QStringLiteral("Kestrane"));
        application.setWindowIcon(QIcon(ProductPicture()));
        CreateKestraneWindows(application);
        Form1->TakeStartedRead(std::move(reading));
        Form1->LoadCatalogue(0);
        application.Run();
    } catch (...) {
        platform::ReportCurrentException();
    }
    return 0;
}
