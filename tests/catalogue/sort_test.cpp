#include "catalogue/CSystem.h"
#include "catalogue/NameOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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

// Long lists are sorted on two threads; each pass must leave exactly what
// the one-thread sort leaves, equal prefixes in position order included.
TEST(SortByName, SortsLongListsOnTwoThreadsAsOnOne)
{
    using nameorder::Entry;
    struct Case
    {
        const char* what;
        uint64_t (*prefix)(std::mt19937_64&);
    };
    const Case cases[] = {
        {"any prefix", [](std::mt19937_64& random) { return random(); }},
        {"a few prefixes, each many times", [](std::mt19937_64& random) { return (random() % 7) << 40; }},
        // Digits that are the same for every entry skip their passes, the
        // first and the last of them included.
        {"only the middle bits differ",
         [](std::mt19937_64& random) { return (random() & 0xFFFFF) << 22 | 0x2AA; }},
        {"one prefix", [](std::mt19937_64&) { return uint64_t{0x4142434400000000}; }},
    };
    std::mt19937_64 random(20261215);
    // Odd, so that the two halves differ in length.
    const std::size_t count = nameorder::kInTwoFrom + 12345;
    for (const Case& sample : cases) {
        std::vector<Entry> entries(count);
        for (std::size_t k = 0; k < count; ++k) {
            entries[k].SetPrefix(sample.prefix(random));
            entries[k].position = static_cast<uint32_t>(k);
        }
        std::vector<Entry> onOne = entries;
        std::vector<Entry> scratch(count);
        nameorder::SortByPrefix(onOne.data(), count, scratch.data());
        nameorder::SortByPrefixInTwo(entries.data(), count, scratch.data());
        ASSERT_TRUE(std::equal(entries.begin(), entries.end(), onOne.begin(),
                               [](const Entry& a, const Entry& b) {
                                   return a.Prefix() == b.Prefix() && a.position == b.position;
                               }))
            << sample.what;
        ASSERT_TRUE(std::is_sorted(entries.begin(), entries.end(), nameorder::ByPrefixThenPosition))
            << sample.what;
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
