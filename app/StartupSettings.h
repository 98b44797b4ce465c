#pragma once

#include "web/VFile.h"

class ConfFile;

// The three switches config.conf holds for the start.
struct StartupSettings
{
    bool showClickedSystem = false; // EnableAutoSystemMapAtStartup
    bool easyPick = false;          // EnableAutoEnlightMapAtStartup
    bool sound = false;             // EnableSound
};

// A switch is on when its number is not 0; a missing key is off.
StartupSettings ReadStartupSettings(const ConfFile& config);

// Reads the files config names as StartingSound and ClickOnMapSound, in that
// order, into starting and click; a key that is missing leaves its sound
// alone, an empty or oversized file leaves it empty. Raises "Cannot open
// file <name>" for a file that cannot be opened, before reading the next.
void LoadSounds(const ConfFile& config, VFile& starting, VFile& click);

void PlaySound(const VFile& sound);
