#pragma once

#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"

#include <thread>

// The two local catalogue files read side by side, each on a thread of its
// own: systems.dat, then put in name order, and planets.dat, which does not
// need the systems. Made as the program starts, it lets both files be read
// while Qt and the windows start.
class CatalogueRead final
{
public:
    // Starts reading both files of the working folder; a file whose thread
    // cannot be started is read when taken.
    CatalogueRead();
    ~CatalogueRead() = default;
    CatalogueRead(const CatalogueRead&) = delete;
    CatalogueRead& operator=(const CatalogueRead&) = delete;

    // Waits for both files and hands their records over in place of what the
    // lists held, which is dropped. Called once.
    void TakeInto(CSystem_List& systems, CPlanet_List& planets);

private:
    void ReadSystems();
    void ReadPlanets();

    CSystem_List systems_;
    CPlanet_List planets_;
    // Declared last, so that a reading still running when the object goes
    // away is waited for before the lists it fills are destroyed.
    std::jthread systemsReading_;
    std::jthread planetsReading_;
};
