/*
 * Loads the two catalogue files, on threads where these can be started, and swaps each finished
 * list into the caller's once its thread is joined.
 */
#include "store/CatalogueRead.h"

#include "common/RunInTwo.h"

CatalogueRead::CatalogueRead() : systemsReading_(StartThread([this] { ReadSystems(); })) {}

void CatalogueRead::ReadSystems()
{
    systems_.Load(systemsFile_);
    systems_.SortByName();
}

void CatalogueRead::FinishSystems()
{
    // After the join the thread is no longer joinable, so without this flag a second call would
    // read the file again.
    if (systemsRead_)
        return;
    if (systemsReading_.joinable()) {
        // Rather than wait, this thread reads part of the file, if enough is left.
        systemsFile_.Help();
        systemsReading_.join();
    } else {
        ReadSystems();
    }
    systemsRead_ = true;
}

void CatalogueRead::TakeSystems(CSystem_List& systems)
{
    FinishSystems();
    systems.Swap(systems_);
    systems_.Clear();
}

void CatalogueRead::StartPlanets()
{
    if (!planetsStarted_)
        planetsReading_ = StartThread([this] { planets_.Load("planets.dat"); });
    planetsStarted_ = true;
}

void CatalogueRead::TakePlanets(CPlanet_List& planets)
{
    // Not joinable when StartPlanets was not called or got no thread: the file is then read here.
    if (planetsReading_.joinable())
        planetsReading_.join();
    else
        planets_.Load("planets.dat");
    planets.Swap(planets_);
    planets_.Clear();
}
