// Takes arbitrary bytes as a data server's answer, builds the systems and the
// planets a download would show from it, saves them and loads them again:
// the next start must read exactly what was shown.
#include "tests/fuzz/FuzzFiles.h"
#include "tests/web/ReadBack.h"
#include "web/CatalogueDownload.h"
#include "web/FormatedRequest.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        return 0;
    static const std::string systemsFile = fuzzfiles::PathOf("systems.dat");
    static const std::string planetsFile = fuzzfiles::PathOf("planets.dat");
    VFile body;
    body.data = std::make_unique<char[]>(size);
    if (size > 0)
        std::memcpy(body.data.get(), data, size);
    body.length = static_cast<int32_t>(size);
    const FormatedRequest answer = ParseFields(std::move(body));
    if (answer.error != 0)
        return 0;

    CSystem_List systems;
    AddDownloadedSystems(systems, answer);
    if (!systems.Save(systemsFile.c_str()))
        std::abort();
    CSystem_List systemsAgain;
    systemsAgain.Load(systemsFile.c_str());
    if (!readback::SystemsDifference(systems, systemsAgain).empty())
        std::abort();

    CPlanet_List planets;
    AddDownloadedPlanets(planets, answer);
    if (!planets.Save(planetsFile.c_str()))
        std::abort();
    CPlanet_List planetsAgain;
    planetsAgain.Load(planetsFile.c_str());
    if (!readback::PlanetsDifference(planets, planetsAgain).empty())
        std::abort();
    return 0;
}
