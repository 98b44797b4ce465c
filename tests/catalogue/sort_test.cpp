#include "catalogue/CSystem.h"
#include "catalogue/NameOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// (name, identifier) of every record in list order.
using Order = std::vector<std::pair<std::string, int32_t>>;

Order OrderOf(const CSystem_List& list)
{
    Order order;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        order.emplace_back(list.GetName(i), list.GetId(i));
    return order;
}

// The selection sort itself, step by step, as the reference.
Order SelectionSorted(Order order)
{
    for (std::size_t i = 0; i < order.size(); ++i) {
        std::size_t m = i;
        for (std::size_t j = i; j < order.size(); ++j) {
            if (std::strcmp(order[j].first.c_str(), order[m].first.c_str()) < 0)
                m = j;
        }
        if (m != i)
            std::swap(order[i], order[m]);
    }
    return order;
}

void Fill(CSystem_List& list, const Order& order)
{
    for (const auto& [name, id] : order)
        list.Add(id, name.c_str(), "", 0, 0);
}

// A list of size names drawn from the first distinct of names, sorted, must
// come out in the selection sort's order.
template <typename Names>
void ExpectTheSelectionSortsOrder(const Names& names, std::size_t size, std::size_t distinct,
                                  std::mt19937& random, int round)
{
    Order order;
    for (std::size_t i = 0; i < size; ++i)
        order.emplace_back(names[random() % distinct], static_cast<int32_t>(i + 1));
    CSystem_List list;
    Fill(list, order);
    list.SortByName();
    ASSERT_EQ(OrderOf(list), SelectionSorted(order)) << "round " << round;
}

} // namespace

TEST(SortByName, OrdersByUnsignedBytesWithoutCaseFolding)
{
    const struct
    {
        Order before;
        Order after;
    } cases[] = {
        {{}, {}},
        {{{"Only", 1}}, {{"Only", 1}}},
        {{{"B", 1}, {"a", 2}, {"A", 3}}, {{"A", 3}, {"B", 1}, {"a", 2}}},
        // The exchange of the first B with A puts the second B first.
        {{{"B", 1}, {"B", 2}, {"A", 3}}, {{"A", 3}, {"B", 2}, {"B", 1}}},
        {{{"\xe9", 1}, {"z", 2}, {"Zeta", 3}, {"Ze", 4}, {"", 5}},
         {{"", 5}, {"Ze", 4}, {"Zeta", 3}, {"z", 2}, {"\xe9", 1}}},
    };
    for (const auto& c : cases) {
        CSystem_List list;
        Fill(list, c.before);
        EXPECT_EQ(list.SortByName(), 0);
        EXPECT_EQ(OrderOf(list), c.after);
    }
}

TEST(SortByName, GivesExactlyTheSelectionSortsOrderOnRandomLists)
{
    // Few distinct names, so that most names occur many times and the
    // exchanges decide the order of equal ones.
    const char* const names[] = {"",
                                 "a",
                                 "A",
                                 "b",
                                 "ab",
                                 "aB",
                                 "\xe9",
                                 "\x7f",
                                 "a\xe9",
                                 "ba",
                                 "Alphabet",
                                 "Alphabeta",
                                 "AlphabetA",
                                 "Alphabet\xe9",
                                 "Alphabe",
                                 "Alphabetical order",
                                 "Alphabetical Order"};
    std::mt19937 random(20260101);
    for (int round = 0; round < 200; ++round) {
        const std::size_t size = random() % 300;
        const std::size_t distinct = 1 + random() % std::size(names);
        ExpectTheSelectionSortsOrder(names, size, distinct, random, round);
    }
}

TEST(SortByName, GivesExactlyTheSelectionSortsOrderOnLongLists)
{
    // Lists long enough to be sorted by their bytes in bulk, with names that
    // share their first eight bytes and names that repeat.
    std::mt19937 random(20261215);
    for (int round = 0; round < 4; ++round) {
        const std::size_t size = 1500 + random() % 2500;
        const std::size_t distinct = 1 + random() % (round % 2 == 0 ? 40 : 4000);
        std::vector<std::string> names;
        for (std::size_t k = 0; k < distinct; ++k) {
            std::string name;
            switch (random() % 4) {
            case 0:
                name = "Alphabetical " + std::to_string(random() % 50);
                break;
            case 1:
                name = std::string(1 + random() % 10, static_cast<char>('A' + random() % 3));
                break;
            case 2:
                name = "\xe9" + std::to_string(random() % 1000);
                break;
            default:
                name = std::to_string(random());
                break;
            }
            names.push_back(name);
        }
        ExpectTheSelectionSortsOrder(names, size, distinct, random, round);
    }
}

TEST(SortByName, KeepsDescriptionsAndCoordinatesWithTheirRecords)
{
    CSystem_List list;
    list.Add(1, "Gamma", "third", 3, -3);
    list.Add(2, "Alpha", "first", 1, -1);
    list.Add(3, "Beta", "second", 2, -2);
    list.SortByName();
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list.GetId(i), i + 2 > 3 ? 1 : i + 2);
        EXPECT_EQ(list.GetX(i), -list.GetY(i));
    }
    EXPECT_STREQ(list.GetDescription(0), "first");
    EXPECT_STREQ(list.GetDescription(1), "second");
    EXPECT_STREQ(list.GetDescription(2), "third");
    EXPECT_EQ(list.GetX(0), 1);
}

// A sorted list remembers it is sorted; every way of changing it must make
// the next sort work again, or a record added late would stay out of order.
TEST(SortByName, SortsAgainAfterTheListChanged)
{
    CSystem_List list;
    Fill(list, {{"Delta", 1}, {"Beta", 2}});
    list.SortByName();
    list.Add(3, "Alpha", "", 0, 0);
    list.SortByName();
    EXPECT_EQ(OrderOf(list), (Order{{"Alpha", 3}, {"Beta", 2}, {"Delta", 1}}));

    // A sorted list swapped with an unsorted one: each keeps its own state.
    CSystem_List other;
    Fill(other, {{"Zeta", 4}, {"Eta", 5}});
    list.Swap(other);
    list.SortByName();
    other.SortByName();
    EXPECT_EQ(OrderOf(list), (Order{{"Eta", 5}, {"Zeta", 4}}));
    EXPECT_EQ(OrderOf(other), (Order{{"Alpha", 3}, {"Beta", 2}, {"Delta", 1}}));

    list.Clear();
    Fill(list, {{"Theta", 6}, {"Iota", 7}});
    list.SortByName();
    EXPECT_EQ(OrderOf(list), (Order{{"Iota", 7}, {"Theta", 6}}));
}

// The name sort, on one thread and on two, leaves the positions in name
// order, equal names by position, and marks exactly where a name changes:
// on names that differ only after sixteen bytes or more, names that begin
// one another, equal names, empty ones, bytes over 127, and lists whose
// prefixes share all but a few bits (one bucket, or a few).
TEST(SortByName, SortsNamesOnOneThreadAndOnTwoAlike)
{
    struct Case
    {
        const char* what;
        std::string (*name)(std::mt19937&);
    };
    const Case cases[] = {
        {"varied names",
         [](std::mt19937& random) {
             static const char* const parts[] = {"Al", "pha", "\xe9ta", "", "Centauri Minor ", "b", "Z"};
             std::string name;
             for (unsigned n = random() % 6; n > 0; --n)
                 name += parts[random() % 7];
             return name;
         }},
        {"a long shared beginning",
         [](std::mt19937& random) {
             return std::string("Seventeen bytes..") + std::to_string(random() % 5000) +
                    std::string(random() % 3, 'x');
         }},
        {"one prefix, differing after it",
         [](std::mt19937& random) { return "Gliese " + std::to_string(random() % 100000); }},
        {"the same name", [](std::mt19937&) { return std::string("Sol"); }},
    };
    std::mt19937 random(20261218);
    // Odd, so that the two halves differ in length.
    const std::size_t count = nameorder::kInTwoFrom + 12345;
    for (const Case& sample : cases) {
        // Each name with eight zero bytes after it, as a text store keeps them.
        std::string held;
        std::vector<std::size_t> starts;
        std::vector<std::string> names;
        for (std::size_t k = 0; k < count; ++k) {
            names.push_back(sample.name(random));
            starts.push_back(held.size());
            held += names.back();
            held.append(8, '\0');
        }
        const auto nameAt = [&](uint32_t position) { return held.c_str() + starts[position]; };
        // Each position in name order, and whether its name differs from
        // the one before.
        using Placed = std::vector<std::pair<uint32_t, bool>>;
        std::vector<uint32_t> order(count);
        for (std::size_t k = 0; k < count; ++k)
            order[k] = static_cast<uint32_t>(k);
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            return std::strcmp(names[a].c_str(), names[b].c_str()) < 0;
        });
        Placed expected;
        for (std::size_t k = 0; k < count; ++k)
            expected.emplace_back(order[k], k == 0 || names[order[k]] != names[order[k - 1]]);
        for (const bool inTwo : {false, true}) {
            Placed placed(count);
            std::vector<std::pair<std::size_t, std::size_t>> stretches;
            std::vector<uint32_t> room(4 * count);
            std::mutex lock;
            nameorder::SortByName(
                count, nameAt, inTwo, room.data(),
                [&](std::size_t begin, std::size_t end, const auto& positionAt, const auto& startsName) {
                    // The room is the caller's now, as the sort's own
                    // arrays in it are read no more.
                    std::fill(room.begin() + 4 * begin, room.begin() + 4 * end, 0xA5A5A5A5);
                    for (std::size_t k = begin; k < end; ++k)
                        placed[k] = {positionAt(k), startsName(k)};
                    const std::lock_guard<std::mutex> hold(lock);
                    stretches.emplace_back(begin, end);
                });
            const char* const how = inTwo ? ", on two threads" : ", on one";
            ASSERT_EQ(placed, expected) << sample.what << how;
            // Two stretches that cover the list, one after the other.
            std::sort(stretches.begin(), stretches.end());
            ASSERT_EQ(stretches.size(), 2u) << sample.what << how;
            EXPECT_EQ(stretches[0].first, 0u);
            EXPECT_EQ(stretches[0].second, stretches[1].first);
            EXPECT_EQ(stretches[1].second, count);
        }
    }
}

// A list long enough for both threads, of names that occur once, comes out
// in byte order, with every record whole.
TEST(SortByName, SortsALongListOfDistinctNames)
{
    std::mt19937 random(20261216);
    std::vector<std::string> names;
    const char* const beginnings[] = {"Alphabetical ", "", "\xe9"};
    for (std::size_t k = 0; k < nameorder::kInTwoFrom + 999; ++k) {
        std::string name = beginnings[k % 3];
        name += std::to_string(k * 7919 % 1000003);
        names.push_back(std::move(name));
    }
    std::shuffle(names.begin(), names.end(), random);
    Order order;
    for (std::size_t k = 0; k < names.size(); ++k)
        order.emplace_back(names[k], static_cast<int32_t>(k + 1));
    CSystem_List list;
    Fill(list, order);
    list.SortByName();
    std::sort(order.begin(), order.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a.first.c_str(), b.first.c_str()) < 0; });
    ASSERT_EQ(OrderOf(list), order);
}
