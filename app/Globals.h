#pragma once

#include "web/VFile.h"

#include <cstdint>

class TAboutBox;
class TBookmarkForm;
class TFindForm;
class TForm1;
class TForm2;
class TPrefForm;
class TRoutePlanner;
class TTravelForm;

// The program's global values, all defined in Globals.cpp. The viewer keeps
// its own three (SystemPlanets, ViewerSystemId and PlanetPictures, in
// viewer/Unit2.h): its code reads and writes them, and a library below the
// program cannot use what the program defines.

// The windows, created by CreateKestraneWindows in this order; null before.
extern TForm1* Form1;
extern TForm2* Form2;
extern TTravelForm* TravelForm;
extern TPrefForm* PrefForm;
extern TAboutBox* AboutBox;
extern TFindForm* FindForm;
extern TBookmarkForm* BookmarkForm;
extern TRoutePlanner* RouteForm;

// The line of the system the map shows in green; -1 for none.
extern int32_t HighlightedIndex;
// Whether the sounds play (EnableSound), and the two sounds, loaded at the
// start when they do.
extern int16_t SoundEnabled;
extern VFile StartingSound;
extern VFile ClickOnMapSound;

// Puts every global, the viewer's too, back to its value before the start:
// the windows' pointers null, no highlight, no sounds, no viewed system.
// Call once the windows are destroyed, so that a new run starts afresh.
void ResetKestraneGlobals();
