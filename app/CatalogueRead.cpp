#include "app/CatalogueRead.h"

#include <system_error>

namespace {

// A thread running work, or none where the system cannot start one.
template <typename Work> std::jthread StartThread(Work work)
{
    try {
        return std::jthread(work);
    } catch (const std::system_error&) {
        return {};
    }
}

} // namespace

CatalogueRead::CatalogueRead() : systemsReading_(StartThread([this] { ReadSystems(); })) {}

void CatalogueRead::ReadSystems()
{
    systems_.Load("systems.dat");
    // The planets start once the systems file is in, beside the sort: while
    // Qt and the windows start, the systems have the second core to
    // themselves, and they are what the window shows first.
    planetsReading_ = StartThread([this] { planets_.Load("planets.dat"); });
    systems_.SortByName();
}

void CatalogueRead::FinishSystems()
{
    if (systemsRead_)
        return;
    if (systemsReading_.joinable())
        systemsReading_.join();
    else
        ReadSystems();
    systemsRead_ = true;
}

void CatalogueRead::TakeSystems(CSystem_List& systems)
{
    FinishSystems();
    systems.Swap(systems_);
    systems_.Clear();
}

void CatalogueRead::TakePlanets(CPlanet_List& planets)
{
    // The planets' thread is started by the systems' one.
    FinishSystems();
    if (planetsReading_.joinable())
        planetsReading_.join();
    else
        planets_.Load("planets.dat");
    planets.Swap(planets_);
    planets_.Clear();
}
