#pragma once

#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"

#include <thread>

// The two local catalogue files read beside other work: systems.dat on a
// thread of its own, started when this is made, then put in name order; and
// planets.dat, which does not need the systems. Made as the program starts,
// it lets the systems be read and sorted while Qt and the windows start. The
// planets are read when taken, or beside the systems when both are taken at
// once: at start-up the systems, which the window shows, have the
// processors to themselves, and the planets come after the first paint.
class CatalogueRead final
{
public:
    // Starts reading systems.dat of the working folder; where no thread can
    // be started, a file is read when taken.
    CatalogueRead();
    ~CatalogueRead() = default;
    CatalogueRead(const CatalogueRead&) = delete;
    CatalogueRead& operator=(const CatalogueRead&) = delete;

    // Wait for a file and hand its records over in place of what the list
    // held, which is dropped. Each list is taken once.
    void TakeSystems(CSystem_List& systems);
    void TakePlanets(CPlanet_List& planets);
    void TakeInto(CSystem_List& systems, CPlanet_List& planets)
    {
        StartPlanets();
        TakeSystems(systems);
        TakePlanets(planets);
    }

private:
    // Starts reading planets.dat beside whatever comes next, once.
    void StartPlanets();
    void ReadSystems();
    void FinishSystems();

    SharedLoad systemsFile_{"systems.dat"};
    CSystem_List systems_;
    CPlanet_List planets_;
    bool systemsRead_ = false;
    bool planetsStarted_ = false;
    // Declared last, so that both threads are waited for before the lists
    // they fill and the shared load go away.
    std::jthread planetsReading_;
    std::jthread systemsReading_;
};
