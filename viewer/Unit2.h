#pragma once

#include "catalogue/CPlanet.h"
#include "platform/Form.h"
#include "viewer/PlanetPictures.h"

#include <Qt>

#include <array>
#include <cstdint>
#include <memory>

class CSystem_List;
class Catalogue;
class QString;

namespace Ui {
class Form2;
}

// The system viewer: the planets of one star system, and the name, type,
// coordinates, description and type picture of the planet selected.
class TForm2 final : public platform::Form
{
    Q_OBJECT

public:
    // Shows the catalogue's planets; the catalogue outlives this window.
    explicit TForm2(const Catalogue& catalogue);
    ~TForm2() override;

    void FormCreate() override;
    void FormShow() override;

    void HideButtonClick();
    void PlanetListDispMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void PlanetListDispKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void PlanetListDispKeyPress(const QString& text);
    void PlanetListDispKeyUp(int key, Qt::KeyboardModifiers modifiers);

    // Lists the planets of the system ViewerSystemId names and shows the first.
    void ShowSystemPlanets();
    // Shows the details of the planet selected in the list, if any.
    void ShowSelectedPlanet();
    // Stores the system to show; the window shows it at its next refill.
    void SetViewerSystemId(int32_t id);
    // Lists the planets of system id and shows the window.
    void ShowSystem(int32_t id);
    // Hides the window and forgets its system and description: the planets
    // are about to be loaded again.
    void ForgetCatalogue();
    // The planets read beside the event loop are in: a viewer waiting for
    // them lists them now.
    void CatalogueLoaded();

    // Every planet of the catalogue, in catalogue order, as the catalogue
    // holds it.
    const CPlanet_List& Planets() const { return AllPlanets; }

private:
    // The catalogue's planets, under their established name.
    const CPlanet_List& AllPlanets;
    const Catalogue& catalogue_;
    const CSystem_List& systems_;
    std::unique_ptr<Ui::Form2> ui_;
};

// Copies of the planets of the system the viewer shows, in catalogue order:
// position i is line i of the viewer's planet list.
extern CPlanet_List SystemPlanets;
// The system whose planets the viewer shows; -1 for none.
extern int32_t ViewerSystemId;
// Stores the system the viewer is to show, nothing else.
void SetViewerSystemId(int32_t id);

// Planet type names, indexed by type.
extern const std::array<const char*, kPlanetTypeCount> PlanetTypeNames;
// Planet type pictures, indexed by type, loaded when the viewer is created.
extern PlanetPictureTable PlanetPictures;
