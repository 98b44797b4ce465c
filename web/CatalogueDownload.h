#pragma once

#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"

#include <optional>
#include <string>

// The config.conf key that holds the data server's base address: scheme, host
// and port, no path ("http://localhost:8470").
inline constexpr char DataServerAddressKey[] = "DataServerAddress";

// Where the data server is looked for when config.conf names none.
std::string DefaultDataServerAddress();
// The base address to use for a configured value: the default when the value
// is missing (null) or empty; trailing slashes are dropped.
std::string DataServerAddress(const char* configured);

inline constexpr char SystemsAddressPath[] = "/useful/systems.php";
inline constexpr char PlanetsAddressPath[] = "/useful/planets.php";

// Clears systems, downloads the systems catalogue from baseAddress and adds
// one system for every five fields (id, name, description, x, y), then saves
// the list to fileName in the server's order. Returns nothing on success.
// When the answer is not a field list or holds no whole record, fileName is
// left as it was and systems is read back from it; the returned message
// ("Update of the systems catalogue failed: ...") names the failure. A save
// that fails is reported too; the downloaded records then stay in the list.
std::optional<std::string> DownloadSystems(CSystem_List& systems, const std::string& baseAddress,
                                           const char* fileName = "systems.dat");

// The same for planets: seven fields a planet (id, x, y, systemId, type, name,
// description), saved to fileName; "Update of the planets catalogue failed: ...".
std::optional<std::string> DownloadPlanets(CPlanet_List& planets, const std::string& baseAddress,
                                           const char* fileName = "planets.dat");
