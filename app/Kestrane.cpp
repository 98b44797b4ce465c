#include "app/essai3.h"

#include "platform/Application.h"
#include "settings/Unit1.h"
#include "settings/Unit3.h"
#include "travel/myTrabelForm.h"
#include "viewer/Unit2.h"

#include <QIcon>

void CreateKestraneWindows(platform::Application& application)
{
    Form1 = application.CreateForm<TForm1>();
    Form2 = application.CreateForm<TForm2>(Form1->Systems);
    TravelForm = application.CreateForm<TTravelForm>(Form1->Systems);
    PrefForm = application.CreateForm<TPrefForm>(
        PrefFormLinks{Form1, Form2, TravelForm, Form1, Form1->Config.get()});
    AboutBox = application.CreateForm<TAboutBox>();
}

int RunKestrane(int argc, char** argv)
{
    platform::Application application(argc, argv);
    try {
        application.SetTitle(QStringLiteral("Kestrane"));
        application.setWindowIcon(QIcon(ProductPicture()));
        CreateKestraneWindows(application);
        Form1->LoadCatalogue(0);
        application.Run();
    } catch (...) {
        platform::ReportCurrentException();
    }
    return 0;
}
