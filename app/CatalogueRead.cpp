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

CatalogueRead::CatalogueRead()
    : systemsReading_(StartThread([this] { ReadSystems(); })),
      planetsReading_(StartThread([this] { ReadPlanets(); }))
{
}

void CatalogueRead::ReadSystems()
{
    systems_.Load("systems.dat");
    systems_.SortByName();
}

void CatalogueRead::ReadPlanets()
{
    planets_.Load("planets.dat");
}

void CatalogueRead::TakeInto(CSystem_List& systems, CPlanet_List& planets)
{
    if (systemsReading_.joinable())
        systemsReading_.join();
    else
        ReadSystems();
    if (planetsReading_.joinable())
        planetsReading_.join();
    else
        ReadPlanets();
    systems.Swap(systems_);
    planets.Swap(planets_);
    systems_.Clear();
    planets_.Clear();
}
