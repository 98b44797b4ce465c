/*
 * Shows one star system's planets and the details of the selected one. A stored system id drives
 * it: a refill walks the catalogue, copies the matching planets into SystemPlanets and adds their
 * names to the list box in step. Mouse and key events on the list then use the selected row as a
 * position in SystemPlanets. Catalogue signals hide and reset the window before a planet reload,
 * and refill it after loading if it was left waiting.
 */
#include "viewer/Unit2.h"
// The generated form names its widget like the window's global.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "ui_Unit2.h"
#pragma GCC diagnostic pop

#include "catalogue/CSystem.h"
#include "store/Catalogue.h"
#include "common/IntToDecimal.h"
#include "platform/Caption.h"
#include "platform/Image.h"
#include "platform/ListBox.h"
#include "platform/Text.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>

CPlanet_List SystemPlanets;
int32_t ViewerSystemId = -1;

const std::array<const char*, kPlanetTypeCount> PlanetTypeNames = {"City",  "Desert", "Forest", "Gas",
                                                                   "Ocean", "Snow",   "Swamp",  "Temperate"};

PlanetPictureTable PlanetPictures;

void SetViewerSystemId(int32_t id)
{
    ViewerSystemId = id;
}

using platform::SetCaption;

TForm2::TForm2(const Catalogue& catalogue)
    : AllPlanets(catalogue.Planets()), catalogue_(catalogue), systems_(catalogue.Systems()),
      ui_(std::make_unique<Ui::Form2>())
{
    ui_->setupUi(this);
    for (QLabel* label : {ui_->Label1, ui_->Label2, ui_->Label3, ui_->Label4})
        label->adjustSize();
    ui_->PlanetListDisp->SetItemHeight(13);

    PlaceAt(366, 143);
    FixSize();
    SetStayOnTop();

    connect(ui_->HideButton, &QPushButton::clicked, this, &TForm2::HideButtonClick);
    connect(ui_->PlanetListDisp, &platform::ListBox::MouseDown, this, &TForm2::PlanetListDispMouseDown);
    connect(ui_->PlanetListDisp, &platform::ListBox::KeyDown, this, &TForm2::PlanetListDispKeyDown);
    connect(ui_->PlanetListDisp, &platform::ListBox::KeyPress, this, &TForm2::PlanetListDispKeyPress);
    connect(ui_->PlanetListDisp, &platform::ListBox::KeyUp, this, &TForm2::PlanetListDispKeyUp);
    // Whatever the viewer shows comes from planets about to go.
    connect(&catalogue, &Catalogue::planetsAboutToReload, this, &TForm2::ForgetCatalogue);
    connect(&catalogue, &Catalogue::loaded, this, &TForm2::CatalogueLoaded);
}

// Defaulted here, where ui_Unit2.h makes Ui::Form2 complete: the unique_ptr cannot delete the type
// the header only declares.
TForm2::~TForm2() = default;

void TForm2::FormCreate()
{
    ui_->PlanetDescDisp->clear();
    // The first picture that fails to load throws out of here. With a bad third file, slots 0 and
    // 1 hold pictures, slot 2 an empty one, and 3 to 7 stay absent.
    LoadPlanetPictures("planetpics.dat", PlanetPictures);
}

void TForm2::FormShow()
{
    ShowSystemPlanets();
}

void TForm2::HideButtonClick()
{
    Hide();
}

void TForm2::PlanetListDispMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    ShowSelectedPlanet();
}

void TForm2::PlanetListDispKeyDown(int, Qt::KeyboardModifiers)
{
    ShowSelectedPlanet();
}

void TForm2::PlanetListDispKeyPress(const QString&)
{
    ShowSelectedPlanet();
}

void TForm2::PlanetListDispKeyUp(int, Qt::KeyboardModifiers)
{
    ShowSelectedPlanet();
}

// The member hides the global function of the same name, so the leading :: is what keeps this from
// calling itself without end.
void TForm2::SetViewerSystemId(int32_t id)
{
    ::SetViewerSystemId(id);
}

// The id must be stored before the refill, which takes no argument and reads ViewerSystemId.
void TForm2::ShowSystem(int32_t id)
{
    ::SetViewerSystemId(id);
    ShowSystemPlanets();
    Show();
}

void TForm2::ForgetCatalogue()
{
    Hide();
    ::SetViewerSystemId(-1);
    ui_->PlanetDescDisp->clear();
}

void TForm2::CatalogueLoaded()
{
    // The busy cursor doubles as the "waiting for planets" flag set by ShowSystemPlanets. Without
    // it the list is already filled, and refilling would move the user's selection back to the
    // first planet.
    if (cursor().shape() != Qt::BusyCursor)
        return;
    // Cleared before the refill, which sets it again if planets are still pending.
    unsetCursor();
    if (isVisible())
        ShowSystemPlanets();
}

void TForm2::ShowSystemPlanets()
{
    SystemPlanets.Clear();

    // The type line and the picture stay: a system without planets still
    // shows what was shown before.
    ui_->PlanetDescDisp->clear();
    SetCaption(ui_->PlanetNameDisp, QString());
    SetCaption(ui_->PlanetCoorDisp, QString());

    for (int32_t i = 0; i < systems_.GetCount(); ++i) {
        // The first system with the id wins. One named Sol at 12, 34 gives the title "Sol System
        // Map" and the line "Sol (12,34)".
        if (systems_.GetId(i) != ViewerSystemId)
            continue;
        const QString name = platform::FromAnsi(systems_.GetName(i));
        SetTitle(name + QStringLiteral(" System Map"));
        SetCaption(ui_->SysDisp, name + QStringLiteral(" (") + platform::DecimalCaption(systems_.GetX(i)) +
                                     QLatin1Char(',') + platform::DecimalCaption(systems_.GetY(i)) +
                                     QLatin1Char(')'));
        break;
    }

    ui_->PlanetListDisp->clear();
    // -1 stands for no system, so planets that carry -1 as their own system id must not match it.
    if (ViewerSystemId != -1) {
        for (int32_t i = 0; i < AllPlanets.GetCount(); ++i) {
            if (AllPlanets.GetSystemId(i) != ViewerSystemId)
                continue;
            SystemPlanets.Add(AllPlanets.GetId(i), AllPlanets.GetName(i), AllPlanets.GetDescription(i),
                              AllPlanets.GetX(i), AllPlanets.GetY(i), AllPlanets.GetSystemId(i),
                              AllPlanets.GetType(i));
            ui_->PlanetListDisp->addItem(platform::FromAnsi(AllPlanets.GetName(i)));
        }
    }

    const int32_t count = SystemPlanets.GetCount();
    // Returning before the count keeps an unfinished load from being reported as "Found 0 planet."
    if (catalogue_.PlanetsPending()) {
        // The planets are still being read: the viewer says so, and lists
        // them as soon as they are in.
        setCursor(Qt::BusyCursor);
        SetCaption(ui_->NbPlanetDisp, QStringLiteral("loading planets..."));
        repaint();
        return;
    }
    SetCaption(ui_->NbPlanetDisp, QStringLiteral("Found ") + platform::DecimalCaption(count) +
                                      (count < 2 ? QStringLiteral(" planet.") : QStringLiteral(" planets.")));

    if (count != 0) {
        // Only mouse and key events are connected, so a selection made by code has to show its
        // details itself.
        ui_->PlanetListDisp->Select(0);
        ShowSelectedPlanet();
    }
    repaint();
}

void TForm2::ShowSelectedPlanet()
{
    int32_t i = 0;
    // Finds the first selected row; with none selected, i reaches the count and the details stay
    // as they are.
    while (i < SystemPlanets.GetCount() && !ui_->PlanetListDisp->IsSelected(i))
        ++i;
    if (i == SystemPlanets.GetCount())
        return;

    SetCaption(ui_->PlanetNameDisp, platform::FromAnsi(SystemPlanets.GetName(i)));
    SetCaption(ui_->PlanetCoorDisp, QLatin1Char('(') + platform::DecimalCaption(SystemPlanets.GetX(i)) +
                                        QLatin1Char(',') + platform::DecimalCaption(SystemPlanets.GetY(i)) +
                                        QLatin1Char(')'));
    ui_->PlanetDescDisp->setPlainText(platform::MemoText(SystemPlanets.GetDescription(i)));

    // The catalogue accepts any type value; one without a name and a picture
    // shows neither.
    const int16_t type = SystemPlanets.GetType(i);
    // The sign is tested before the cast, which would turn -1 into a huge index. Type 9 gives
    // known false and slot 0, a valid index whose entry is not shown because both uses below test
    // known.
    const bool known = type >= 0 && static_cast<std::size_t>(type) < kPlanetTypeCount;
    const std::size_t slot = known ? static_cast<std::size_t>(type) : 0;
    // A slot the loading never reached is absent and must not be dereferenced; an empty image is
    // shown instead.
    ui_->PlanetPicDisp->SetPicture(known && PlanetPictures[slot] ? *PlanetPictures[slot] : QImage());
    SetCaption(ui_->PlanetTypeDisp, known ? platform::FromAnsi(PlanetTypeNames[slot]) : QString());
}
