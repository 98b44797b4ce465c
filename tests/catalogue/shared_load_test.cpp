// A systems file read by two threads at once: whatever the file holds and
// wherever the second thread joins, the records are those a plain load gives.
#include "CatalogueTestSupport.h"
#include "catalogue/CSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Record = std::tuple<int32_t, int16_t, int16_t, std::string, std::string>;

std::vector<Record> RecordsOf(const CSystem_List& list)
{
    std::vector<Record> records;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        records.emplace_back(list.GetId(i), list.GetX(i), list.GetY(i), Shown(list.GetName(i)),
                             Shown(list.GetDescription(i)));
    return records;
}

// Enough records for a second thread to be given part of the file, with a
// name and a description for each from nameOf and descriptionOf.
std::string SystemsFile(const std::function<std::string(int)>& nameOf,
                        const std::function<std::string(int)>& descriptionOf, int records = 120000)
{
    std::string bytes;
    for (int i = 1; i <= records; ++i) {
        bytes += '|' + std::to_string(i) + '|' + std::to_string(i % 1001 - 500) + '|' +
                 std::to_string(500 - i % 997) + '|' + nameOf(i) + '|' + descriptionOf(i);
    }
    return bytes + '|';
}

// Texts that read as numbers, so that from most "|" the fields that follow
// read as records: where the second part starts is a guess, and here a wrong
// one, since the first "|" from the middle of the file starts no record.
std::string NumbersMisleadingAtTheMiddle()
{
    for (int pad = 0;; ++pad) {
        const std::string bytes = SystemsFile(
            [pad](int i) { return std::to_string(i % 7) + (i == 1 ? std::string(pad, '1') : ""); },
            [](int i) { return std::to_string(i % 5); }, 300000);
        const std::size_t bar = bytes.find('|', bytes.size() / 2);
        // A record starts at a "|" with four more before the next record's.
        std::size_t bars = 0;
        for (std::size_t k = 0; k < bar; ++k)
            bars += bytes[k] == '|' ? 1 : 0;
        if (bars % 5 != 0)
            return bytes;
    }
}

std::string Name(int i)
{
    return "System " + std::to_string(i);
}

std::string Description(int i)
{
    return i % 3 == 0 ? "A quiet red dwarf.\\nRich in ore." : "Unexplored.";
}

} // namespace

TEST(SharedLoad, GivesThePlainLoadsRecordsWhateverTheFileHolds)
{
    constexpr int kFirstHalf = 30000;
    constexpr int kSecondHalf = 90000;
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    const std::string whole = SystemsFile(Name, Description);
    const Case cases[] = {
        {"a whole file", whole},
        {"a name too long in the first half",
         SystemsFile([](int i) { return i == kFirstHalf ? std::string(60, 'n') : Name(i); }, Description)},
        {"a name too long in the second half",
         SystemsFile([](int i) { return i == kSecondHalf ? std::string(60, 'n') : Name(i); }, Description)},
        {"a byte 26 in the first half",
         SystemsFile(Name,
                     [](int i) { return i == kFirstHalf ? std::string("end\x1a here") : Description(i); })},
        {"a byte 26 in the second half",
         SystemsFile(Name,
                     [](int i) { return i == kSecondHalf ? std::string("end\x1a here") : Description(i); })},
        {"line ends on disk",
         SystemsFile(Name, [](int i) { return i % 2 == 0 ? "two\r\nlines\rand a CR" : "one"; })},
        {"texts that read as numbers", NumbersMisleadingAtTheMiddle()},
        {"a last record cut short", whole.substr(0, whole.size() - 20)},
    };
    TempFolder folder;
    for (const Case& sample : cases) {
        const std::string file = folder.Write("systems.dat", sample.bytes);
        CSystem_List plain;
        plain.Load(file.c_str());
        ASSERT_GT(plain.GetCount(), 0) << sample.what;

        // Helped before the load starts, the second thread takes the second
        // half of the file; the list already holds records.
        CSystem_List shared;
        shared.Add(1, "Before", "kept", 1, 2);
        SharedLoad load(file.c_str());
        load.Help();
        shared.Load(load);
        std::vector<Record> expected = RecordsOf(plain);
        expected.insert(expected.begin(), Record{1, 1, 2, "Before", "kept"});
        ASSERT_EQ(RecordsOf(shared), expected) << sample.what;

        // Helped while the load runs, from wherever it has come to.
        CSystem_List beside;
        SharedLoad alongside(file.c_str());
        std::thread loading([&] { beside.Load(alongside); });
        alongside.Help();
        loading.join();
        ASSERT_EQ(RecordsOf(beside), RecordsOf(plain)) << sample.what;
    }
}

TEST(SharedLoad, ReadsSmallAndMissingFilesAsAPlainLoad)
{
    TempFolder folder;
    const std::string file = folder.Write("systems.dat", "|1|2|3|Small|File|");
    for (const std::string& name : {file, folder.File("missing.dat")}) {
        SharedLoad load(name.c_str());
        load.Help();
        CSystem_List list;
        list.Load(load);
        CSystem_List plain;
        plain.Load(name.c_str());
        EXPECT_EQ(RecordsOf(list), RecordsOf(plain)) << name;
    }
}

TEST(SharedLoad, GivesThePlainLoadsRecordsWhereverTheSecondPartStarts)
{
    // Small files that mislead a guessed record start, each split at every
    // "|" in turn: the second part may start at a record, or inside one.
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"plain records", "|1|10|20|Alpha|First|2|-5|7|Beta|Second|3|0|0|Gamma||"},
        {"names and descriptions of digits", "|1|1|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20|"},
        {"empty and one-letter texts", "|1|0|0|A||2|0|0|||3|0|0|C|d|4|0|0|||"},
        {"a byte 26 before the middle", std::string("|1|0|0|A|x\x1ay|2|0|0|B|d|3|0|0|C|e|")},
        {"a byte 26 after the middle", std::string("|1|0|0|A|d|2|0|0|B|e|3|0|0|C|x\x1ay|")},
        {"a field that is no number first", "|1|0|zz|A|d|2|0|0|B|e|3|0|0|C|f|"},
        {"a field that is no number last", "|1|0|0|A|d|2|0|0|B|e|3|0|zz|C|f|"},
        {"a name too long in the middle", "|1|0|0|A|d|2|0|0|" + std::string(60, 'n') + "|e|3|0|0|C|f|"},
        {"line ends on disk", "|1|0|0|A|two\r\nlines|2|0|0|B\r|e\n|3|0|0|C|f|"},
        {"a last record cut short", "|1|0|0|A|d|2|0|0|B|e|3|0|0|C"},
        {"descriptions repeated on both sides",
         "|1|0|0|A|Pirates seen.|2|0|0|B|abc|3|0|0|C|Pirates seen.|4|0|0|D|abc|5|0|0|E|Pirates seen.|"
         "6|0|0|F|Pirates\\nseen.|7|0|0|G|Pirates seen.|"},
    };
    TempFolder folder;
    for (const auto& sample : cases) {
        const std::string file = folder.Write("systems.dat", sample.bytes);
        CSystem_List plain;
        plain.Load(file.c_str());
        for (std::size_t bar = sample.bytes.find('|', 1); bar != std::string::npos;
             bar = sample.bytes.find('|', bar + 1)) {
            SharedLoad load(file.c_str());
            load.HelpFrom(bar);
            CSystem_List shared;
            shared.Load(load);
            ASSERT_EQ(RecordsOf(shared), RecordsOf(plain)) << sample.what << ", split at " << bar;
        }
    }
}
