// Writes a small invented galaxy as systems.dat and planets.dat, the same
// bytes on every run and every platform: the random numbers come from a fixed
// seed and a generator of our own, never from the standard distributions.
#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "tools/InventedNames.h"

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kSystemCount = 300;

using invented::Random;

const char* const kSuffixes[] = {"", "", "", "", " Prime", " Major", " Minor", " Reach", " Gate", " Deep"};

const char* const kStarKinds[] = {"red dwarf",   "yellow star",  "blue giant",   "white dwarf",
                                  "binary pair", "red subgiant", "neutron star", "young protostar"};
const char* const kFirstLines[] = {
    "A quiet %s at the edge of the trade lanes.", "A %s surrounded by a thick asteroid belt.",
    "Home of an old mining guild, lit by a %s.",  "A %s that pilots avoid after the last war.",
    "A busy %s with a free port in high orbit.",  "A %s wrapped in a faint blue nebula.",
};
const char* const kSecondLines[] = {
    "Patrolled by the local militia.",
    "Fuel is cheap and the bars are loud.",
    "Sensor readings drift near the inner belt.",
    "Pirates have been seen on the outer routes.",
    "The jump beacon is old but reliable.",
    "Settlers arrived here only a few years ago.",
    "Known for its crystal trade.",
    "No station, no law, no questions.",
};
const char* const kThirdLines[] = {
    "Hyperspace approach from the north is safest.",
    "Docking fees are waived for explorers.",
    "Travellers report strange signals at night.",
};

// The pattern with its "%s" replaced by value.
std::string Format(const char* pattern, const char* value)
{
    std::string text = pattern;
    text.replace(text.find("%s"), 2, value);
    return text;
}

// Two or three lines, the line breaks written as backslash + n as the data
// server sends them, so that loading turns them into CR LF.
std::string MakeSystemDescription(Random& random)
{
    std::string description = Format(random.Pick(kFirstLines), random.Pick(kStarKinds));
    description += "\\n";
    description += random.Pick(kSecondLines);
    if (random.Below(3) == 0) {
        description += "\\n";
        description += random.Pick(kThirdLines);
    }
    return description;
}

const char* const kNumerals[] = {"I", "II", "III", "IV", "V", "VI"};
// Two lines for each planet type, in the order of the type values the viewer
// names (City, Desert, Forest, Gas, Ocean, Snow, Swamp, Temperate): the first
// line says the type, so that a description never contradicts it.
const char* const kPlanetLines[][2] = {
    {"City world, lit from pole to pole.", "Towers rise above the clouds."},
    {"Desert world, dry winds.", "Dunes as far as the eye can see."},
    {"Forest world under a green canopy.", "Trees taller than any tower."},
    {"Gas giant with pale bands.", "Storms larger than most planets."},
    {"Ocean world.", "Deep water, a few floating towns."},
    {"Snow world, frozen hard.", "Ice sheets over a dark sea."},
    {"Swamp world, warm and wet.", "Mud flats under a heavy mist."},
    {"Temperate world, a garden.", "Rolling hills and farmland."},
};
const char* const kPlanetNotes[] = {"Busy traffic in high orbit.", "Survey incomplete.",
                                    "Rich in rare metals.", "Orbital dock available.", "Quarantined."};

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "sample";
    Random random(0x4B657374726E65ULL);

    CSystem_List systems;
    CPlanet_List planets;
    std::set<std::string> names;
    int32_t planetId = 1;
    for (int32_t systemId = 1; systemId <= kSystemCount; ++systemId) {
        std::string name;
        do {
            name = invented::MakeName(random, kSuffixes);
        } while (!names.insert(name).second);
        const auto x = static_cast<int16_t>(random.Between(-500, 500));
        const auto y = static_cast<int16_t>(random.Between(-500, 500));
        systems.Add(systemId, name.c_str(), MakeSystemDescription(random).c_str(), x, y);

        // Most systems have planets; a few are empty.
        const int planetCount = random.Below(10) == 0 ? 0 : random.Between(1, 6);
        for (int i = 0; i < planetCount; ++i) {
            const int type = random.Below(8);
            std::string description = kPlanetLines[type][0];
            if (random.Below(2) == 0) {
                description += "\\n";
                description += kPlanetLines[type][1];
            }
            if (random.Below(4) == 0) {
                description += "\\n";
                description += random.Pick(kPlanetNotes);
            }
            const std::string planetName = name + " " + kNumerals[i];
            planets.Add(planetId++, planetName.c_str(), description.c_str(),
                        static_cast<int16_t>(random.Between(-10, 10)),
                        static_cast<int16_t>(random.Between(-10, 10)), systemId, static_cast<int16_t>(type));
        }
    }

    const std::string systemsFile = folder + "/systems.dat";
    const std::string planetsFile = folder + "/planets.dat";
    if (!systems.Save(systemsFile.c_str()) || !planets.Save(planetsFile.c_str())) {
        std::fprintf(stderr, "make_sample: cannot write %s and %s\n", systemsFile.c_str(),
                     planetsFile.c_str());
        return 1;
    }
    std::printf("%d systems, %d planets\n", systems.GetCount(), planets.GetCount());
    return 0;
}
