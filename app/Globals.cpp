/*
 * Gives the window pointers, highlight index and sounds their storage and starting values, and
 * resets them together with the viewer's state.
 */
#include "app/Globals.h"

#include "viewer/Unit2.h"

#include <optional>

TForm1* Form1 = nullptr;
TForm2* Form2 = nullptr;
TTravelForm* TravelForm = nullptr;
TPrefForm* PrefForm = nullptr;
TAboutBox* AboutBox = nullptr;
TFindForm* FindForm = nullptr;
TBookmarkForm* BookmarkForm = nullptr;
TRoutePlanner* RouteForm = nullptr;

int32_t HighlightedIndex = -1;
int16_t SoundEnabled = 0;
VFile StartingSound;
VFile ClickOnMapSound;

void ResetKestraneGlobals()
{
    // Only the pointers are dropped here; no window is deleted.
    Form1 = nullptr;
    Form2 = nullptr;
    TravelForm = nullptr;
    PrefForm = nullptr;
    AboutBox = nullptr;
    FindForm = nullptr;
    BookmarkForm = nullptr;
    RouteForm = nullptr;
    HighlightedIndex = -1;
    SoundEnabled = 0;
    // Assigning an empty VFile replaces whatever sound was loaded before.
    StartingSound = VFile{};
    ClickOnMapSound = VFile{};
    SystemPlanets.Clear();
    ViewerSystemId = -1;
    PlanetPictures.fill(std::nullopt);
}
