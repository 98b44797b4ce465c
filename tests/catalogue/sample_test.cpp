/*
 * Loads the two sample files and checks them against each other. The systems come first, because
 * their pass builds the map from identifier to name that the planets are then checked with.
 */
#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

// The committed sample catalogue loads whole and keeps to the record rules.
TEST(SampleCatalogue, LoadsWithUniqueNamesAndPlanetsOfKnownSystems)
{
    CSystem_List systems;
    systems.Load(KESTRANE_SOURCE_DIR "/sample/systems.dat");
    ASSERT_GE(systems.GetCount(), 250);
    std::set<std::string> names;
    std::map<int32_t, std::string> nameOfId;
    int multiLine = 0;
    for (int32_t i = 0; i < systems.GetCount(); ++i) {
        EXPECT_GE(systems.GetId(i), 1);
        // The insert reports false for a name already in the set, which is how a duplicate shows.
        EXPECT_TRUE(names.insert(systems.GetName(i)).second) << systems.GetName(i);
        EXPECT_EQ(std::strchr(systems.GetName(i), '\\'), nullptr);
        nameOfId[systems.GetId(i)] = systems.GetName(i);
        multiLine += std::strstr(systems.GetDescription(i), "\r\n") != nullptr ? 1 : 0;
    }
    // Every system's description must contain at least one CR LF.
    EXPECT_EQ(multiLine, systems.GetCount());

    CPlanet_List planets;
    planets.Load(KESTRANE_SOURCE_DIR "/sample/planets.dat");
    ASSERT_GE(planets.GetCount(), systems.GetCount());
    std::set<int16_t> types;
    // The viewer's names of the types: each description opens by naming its
    // planet's, so none contradicts the type line above it.
    const char* const typeNames[] = {"City",  "Desert", "Forest", "Gas",
                                     "Ocean", "Snow",   "Swamp",  "Temperate"};
    for (int32_t i = 0; i < planets.GetCount(); ++i) {
        // These two checks stop the test at once, because the type is used next as an index into
        // the eight names.
        ASSERT_GE(planets.GetType(i), 0);
        ASSERT_LT(planets.GetType(i), 8);
        EXPECT_EQ(std::string(planets.GetDescription(i)).rfind(typeNames[planets.GetType(i)], 0), 0u)
            << planets.GetName(i) << ": " << planets.GetDescription(i);
        // Must come before the lookup below, since the map's operator[] would add an empty name
        // for an unknown system.
        ASSERT_EQ(nameOfId.count(planets.GetSystemId(i)), 1u);
        // "<System> I", "<System> II"...
        EXPECT_EQ(std::string(planets.GetName(i)).rfind(nameOfId[planets.GetSystemId(i)] + " ", 0), 0u);
        types.insert(planets.GetType(i));
        EXPECT_GE(planets.GetX(i), -10);
        EXPECT_LE(planets.GetX(i), 10);
    }
    // Each of the eight types has to occur at least once.
    EXPECT_EQ(types, (std::set<int16_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}
