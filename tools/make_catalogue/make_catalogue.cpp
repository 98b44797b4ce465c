// Writes an invented galaxy of any size as systems.dat and planets.dat, the
// same bytes for the same counts on every run and every platform: the random
// numbers come from a fixed seed and a generator of our own. Names repeat now
// and then, as they do in big galaxies, so that sorting meets equal names.
#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "tools/InventedNames.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace {

using invented::Random;

const char* const kSuffixes[] = {"", "", "", "", "", "", " Prime", " Major", " Minor", " Reach", " Gate"};

const char* const kStarKinds[] = {"A quiet red dwarf at the rim.",  "A yellow star in a thick belt.",
                                  "A blue giant with a free port.", "A binary pair, hard to reach.",
                                  "A white dwarf with old mines.",  "Unexplored."};
const char* const kRemarks[] = {"Patrolled.", "Pirates seen on outer routes.", "Old jump beacon, reliable.",
                                "Rich in ore and ice.", "Docking fees waived."};

// One or two lines, the line break written as backslash + n as the data
// server sends it.
std::string MakeDescription(Random& random)
{
    std::string description = random.Pick(kStarKinds);
    if (random.Below(5) < 3) {
        description += "\\n";
        description += random.Pick(kRemarks);
    }
    return description;
}

const char* const kPlanetLines[] = {"Barren rock.", "Desert world.", "Ocean world.\\nFloating towns.",
                                    "Gas giant.",   "Frozen world.", "Lush jungle.",
                                    "Volcanic.",    "Garden world."};
const char* const kNumerals[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII"};

bool ReadCount(const char* text, long& count)
{
    errno = 0;
    char* end = nullptr;
    count = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && count >= 0 && count < INT32_MAX;
}

} // namespace

int main(int argc, char** argv)
{
    // --numbered-planets names planets "Planet <system id>-<n>", sharing
    // nothing with their systems' names, as some servers' catalogues do.
    bool numberedPlanets = false;
    if (argc > 1 && std::string_view(argv[1]) == "--numbered-planets") {
        numberedPlanets = true;
        --argc;
        ++argv;
    }
    long systemCount = 0;
    long planetCount = 0;
    if (argc < 3 || argc > 4 || !ReadCount(argv[2], systemCount) ||
        (argc == 4 && !ReadCount(argv[3], planetCount))) {
        std::fprintf(stderr, "usage: make_catalogue [--numbered-planets] FOLDER SYSTEMS [PLANETS]\n");
        return 2;
    }
    const std::string folder = argv[1];
    Random random(0x6D616B652D636174ULL + static_cast<uint64_t>(systemCount));

    CSystem_List systems;
    std::string previous;
    for (long i = 0; i < systemCount; ++i) {
        // About one name in fifty repeats the one before.
        std::string name =
            !previous.empty() && random.Below(50) == 0 ? previous : invented::MakeName(random, kSuffixes);
        const auto x = static_cast<int16_t>(random.Between(-500, 500));
        const auto y = static_cast<int16_t>(random.Between(-500, 500));
        systems.Add(static_cast<int32_t>(i + 1), name.c_str(), MakeDescription(random).c_str(), x, y);
        previous = std::move(name);
    }

    // The planets go round the systems in turn, so every system gets its
    // share and the viewer has something to list.
    CPlanet_List planets;
    for (long i = 0; i < planetCount && systemCount > 0; ++i) {
        const auto system = static_cast<int32_t>(i % systemCount);
        const auto order = static_cast<std::size_t>(i / systemCount) % std::size(kNumerals);
        const int type = random.Below(8);
        const std::string name =
            numberedPlanets
                ? "Planet " + std::to_string(system + 1) + "-" + std::to_string(i / systemCount + 1)
                : std::string(systems.GetName(system)) + " " + kNumerals[order];
        planets.Add(static_cast<int32_t>(i + 1), name.c_str(), kPlanetLines[type],
                    static_cast<int16_t>(random.Between(-10, 10)),
                    static_cast<int16_t>(random.Between(-10, 10)), system + 1, static_cast<int16_t>(type));
    }

    const std::string systemsFile = folder + "/systems.dat";
    const std::string planetsFile = folder + "/planets.dat";
    if (!systems.Save(systemsFile.c_str()) || !planets.Save(planetsFile.c_str())) {
        std::fprintf(stderr, "make_catalogue: cannot write %s and %s\n", systemsFile.c_str(),
                     planetsFile.c_str());
        return 1;
    }
    std::printf("%d systems, %d planets\n", systems.GetCount(), planets.GetCount());
    return 0;
}
