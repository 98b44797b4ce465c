#pragma once

#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "search/SystemSearch.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One record of a list of changes: enough to name it and, for a system, to
// find it on the map (a removed one at its old place).
struct ChangedRecord
{
    int32_t id = 0;
    std::string name;
    int16_t x = 0;
    int16_t y = 0;
};

// What one kind of change holds: how many records it counts, and the first
// of them in id order (at most UpdateSummary::kListedRecords).
struct ChangeList
{
    int64_t count = 0;
    std::vector<ChangedRecord> listed;
};

// What an update changed in the catalogue, records matched by id. With
// duplicate ids, the first record of an id in the old list is matched with the
// first of that id in the new one, the second with the second, and so on;
// the records left over are added or removed.
struct UpdateSummary
{
    static constexpr std::size_t kListedRecords = 10000;

    ChangeList systemsAdded;
    ChangeList systemsRemoved;
    ChangeList systemsChanged; // name, place or description
    ChangeList planetsAdded;
    ChangeList planetsRemoved;
    ChangeList planetsChanged; // name, place, description, type or system
    // Where every added system is, for the marks on the map.
    std::vector<GalaxyPoint> addedPlaces;

    bool NothingChanged() const;
    // "Systems: 1,204 added, 3 removed, 17 changed. Planets: ...", or
    // "Nothing changed."
    std::string CountsText() const;
};

// Compares two catalogues, the systems and the planets side by side on two
// threads. Needs, besides the result, nothing for a list in id order (the
// server's order), and 8 bytes a record for any other, 8 more a record while
// it is sorted.
UpdateSummary CompareCatalogues(const CSystem_List& oldSystems, const CSystem_List& newSystems,
                                const CPlanet_List& oldPlanets, const CPlanet_List& newPlanets);

// The lines of a list as the summary window shows them: a line a record,
// then "... and N more" when the list holds fewer than it counts.
std::vector<std::string> ChangeLines(const ChangeList& list, bool withPlace);
