/*
 * Checks a list of key and value pairs against real files: which bytes become entries when loaded,
 * how lookups and changes treat odd input, and what the two kinds of save write back. Save writes
 * the whole list, while SaveKeys changes only the lines of named keys in the file that is there.
 * Each test works in a fresh folder of its own and compares raw bytes, since line ends are part of
 * what is kept. Saves are also made to fail through size limits and permissions, and the old bytes
 * must then still be there.
 */
#include "settings/ConfFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Gives the entries in order with duplicates kept, so a comparison also catches a wrong order or a
// dropped repeat, which Find alone would hide.
Entries EntriesOf(const ConfFile& conf)
{
    Entries entries;
    for (int32_t i = 0; i < conf.GetCount(); ++i)
        entries.emplace_back(conf.GetKey(i), conf.GetValue(i));
    return entries;
}

// Binary mode keeps CR LF as it stands. A file that cannot be opened reads as an empty string, the
// same as an empty file.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Written by length, so that zero bytes in a case reach the file.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Saves in a child process that, when the tests run as root (for whom
// permissions do not hold), first becomes an unprivileged user.
bool SaveWithoutPrivileges(const ConfFile& conf, const fs::path& file)
{
    // Privileges once given up cannot be taken back, so only a child gives them up. It reports by
    // exit code: 1 for saved, 0 for not saved, 3 when it could not change user.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user is no longer root, the process may not change its
        // group. Run by an ordinary user, the test skips this step.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        ::_exit(conf.Save(file.c_str()) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal has no exit code, so it counts as a failure here and never as a
    // refused save.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 3) << "could not drop privileges";
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

class ConfFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's real name over the six X's, so it needs a buffer it may
        // change, and dir can be set only after the call.
        std::string pattern = (fs::path(::testing::TempDir()) / "conf_file_test.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        // With an error code passed in, a failed clean-up neither throws nor fails the test.
        std::error_code ignored;
        // A test may leave the folder without write permission, and then the files in it could not
        // be removed.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir, ignored);
    }

    // Used to show that a save leaves no second file behind. The order of the names is not fixed,
    // so a comparison holds only while one file is expected.
    std::vector<std::string> FolderListing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path dir;
};

TEST_F(ConfFileTest, LoadSplitsLinesIntoEntries)
{
    using namespace std::string_literals;
    // An entry needs at least one byte on each side of the first =. CR is dropped wherever it
    // stands and only LF ends a line, so "a=1\rb=2\r" is one entry, a with "1b=2". A zero byte
    // ends the reading and takes its own line with it: in "c=3\0tail" even c is lost, and d on the
    // next line is never reached.
    const struct
    {
        const char* name;
        std::string bytes;
        Entries entries;
    } cases[] = {
        {"empty file", "", {}},
        {"no line end after the last line", "a=1\nb=2", {{"a", "1"}, {"b", "2"}}},
        {"first = splits", "a=b=c\n", {{"a", "b=c"}}},
        {"= as last character", "key=\n", {}},
        {"= as first character", "=value\n", {}},
        {"lone and double =", "=\n==\n", {}},
        {"value of one =", "a==\n", {{"a", "="}}},
        {"nothing trimmed", " key = value \n", {{" key ", " value "}}},
        {"CR LF ending", "EnableSound=1\r\n", {{"EnableSound", "1"}}},
        {"LF ending", "EnableSound=1\n", {{"EnableSound", "1"}}},
        {"CR inside the key", "Enable\rSound=1\n", {{"EnableSound", "1"}}},
        {"CR alone ends no line", "a=1\rb=2\r", {{"a", "1b=2"}}},
        {"lines without an entry", "\n\nno sign\n  \n\r\n", {}},
        {"no comment syntax", "#note=x\n", {{"#note", "x"}}},
        {"duplicates kept in order", "k=1\nk=2\n", {{"k", "1"}, {"k", "2"}}},
        {"zero byte in the third line", "a=1\nb=2\nc=3\0tail\nd=4\n"s, {{"a", "1"}, {"b", "2"}}},
        {"zero byte right after a line end", "a=1\n\0b=2\n"s, {{"a", "1"}}},
        {"8-bit bytes kept", "Nom=\xe9t\xe9\n", {{"Nom", "\xe9t\xe9"}}},
        {"long line", "long=" + std::string(100000, 'x'), {{"long", std::string(100000, 'x')}}},
    };
    for (const auto& c : cases) {
        const fs::path file = dir / "config.conf";
        WriteBytes(file, c.bytes);
        // A new object for each case, since Load adds to what is already held.
        ConfFile conf;
        conf.Load(file.c_str());
        EXPECT_EQ(EntriesOf(conf), c.entries) << c.name;
        EXPECT_EQ(conf.count, static_cast<int32_t>(c.entries.size())) << c.name;
    }
}

TEST_F(ConfFileTest, LoadAppendsAndMissingFileChangesNothing)
{
    ConfFile conf;
    conf.Add("Held", "1");
    // None of these three loads reports an error or touches the held entry.
    conf.Load((dir / "missing.conf").c_str());
    conf.Load(dir.c_str()); // a folder reads as nothing
    conf.Load(nullptr);
    EXPECT_EQ(EntriesOf(conf), (Entries{{"Held", "1"}}));

    WriteBytes(dir / "config.conf", "Held=2\nOther=3\n");
    conf.Load((dir / "config.conf").c_str());
    EXPECT_EQ(EntriesOf(conf), (Entries{{"Held", "1"}, {"Held", "2"}, {"Other", "3"}}));
    // Find gives the first entry of a key, so a value held before the load still wins over the one
    // from the file.
    EXPECT_EQ(conf.Find("Held"), 0);
    EXPECT_EQ(conf.Find("Other"), 2);
}

TEST_F(ConfFileTest, FindAddSetValueAndClear)
{
    ConfFile conf;
    EXPECT_EQ(conf.Find("EnableSound"), -1);
    conf.Add("EnableSound", "1");
    // An empty or null key adds nothing, while a null value is stored as an empty one, so three of
    // the five calls count.
    conf.Add("", "ignored");
    conf.Add(nullptr, "ignored");
    conf.Add("NoValue", nullptr);
    conf.Add("EnableSound", "0");
    ASSERT_EQ(conf.GetCount(), 3);

    EXPECT_EQ(conf.Find("EnableSound"), 0);
    EXPECT_EQ(conf.Find("enablesound"), -1);
    EXPECT_EQ(conf.Find("EnableSoun"), -1);
    EXPECT_EQ(conf.Find("EnableSound "), -1);
    EXPECT_EQ(conf.Find(""), -1);
    EXPECT_EQ(conf.Find(nullptr), -1);
    EXPECT_STREQ(conf.GetValue(1), "");

    // The value comes first and the position second. Position 2 is the second EnableSound, and the
    // first must keep its 1.
    conf.SetValue("7", 2);
    conf.SetValue("out of range", 3);
    conf.SetValue("out of range", -1);
    EXPECT_EQ(EntriesOf(conf), (Entries{{"EnableSound", "1"}, {"NoValue", ""}, {"EnableSound", "7"}}));
    EXPECT_EQ(conf.values[2], "7");
    // With three entries, 3 is the first position out of range, and reading it gives null.
    EXPECT_EQ(conf.GetKey(3), nullptr);
    EXPECT_EQ(conf.GetValue(-1), nullptr);

    conf.Clear();
    EXPECT_EQ(conf.GetCount(), 0);
    EXPECT_EQ(conf.Find("EnableSound"), -1);
    // Clearing a vector keeps its memory, so a capacity of zero shows that Clear gives the memory
    // back as well.
    EXPECT_EQ(conf.keys.capacity(), 0u);
    conf.Add("Again", "1");
    EXPECT_EQ(conf.Find("Again"), 0);
}

TEST_F(ConfFileTest, GrowsSixtyFourEntriesAtATime)
{
    ConfFile conf;
    for (int i = 1; i <= 200; ++i) {
        const std::string n = std::to_string(i);
        conf.Add(("Key" + n).c_str(), ("Value" + n).c_str());
        // The first entry already reserves 64 places and the 64th still fits. The 65th, checked
        // below, takes the capacity to 128.
        if (i == 1 || i == 64) {
            EXPECT_EQ(conf.keys.capacity(), 64u) << i;
        }
        if (i == 65) {
            EXPECT_EQ(conf.values.capacity(), 128u);
        }
    }
    ASSERT_EQ(conf.GetCount(), 200);
    // Key65 sits at position 64, the first place after the list has grown.
    EXPECT_EQ(conf.Find("Key65"), 64);
    EXPECT_STREQ(conf.GetValue(64), "Value65");
    EXPECT_EQ(conf.Find("Key200"), 199);
    EXPECT_STREQ(conf.GetValue(199), "Value200");

    const fs::path file = dir / "config.conf";
    ASSERT_TRUE(conf.Save(file.c_str()));
    ConfFile again;
    again.Load(file.c_str());
    EXPECT_EQ(EntriesOf(again), EntriesOf(conf));
}

TEST_F(ConfFileTest, SaveWritesEntryLinesOnlyWithCrLf)
{
    const fs::path file = dir / "config.conf";
    // Works on a copy, since the save rewrites the file.
    fs::copy_file(fs::path(KESTRANE_TEST_DATA) / "settings" / "mixed.conf", file);
    ConfFile conf;
    conf.Load(file.c_str());
    ASSERT_TRUE(conf.Save(file.c_str()));
    // "EnableSound " with its blank and "EnableSound" are two different keys, so both lines come
    // back, each as it was spelled.
    EXPECT_EQ(ReadBytes(file), "EnableAutoSystemMapAtStartup=1\r\n"
                               "EnableSound = 2\r\n"
                               "StartingSound=sounds/start.wav\r\n"
                               "ClickOnMapSound=click.wav=old\r\n"
                               "EnableSound=0\r\n"
                               "last=line\r\n");
    EXPECT_EQ(FolderListing(), std::vector<std::string>{"config.conf"});

    // Saved without changes, a saved file comes back byte for byte.
    const std::string saved = ReadBytes(file);
    ConfFile reread;
    reread.Load(file.c_str());
    ASSERT_TRUE(reread.Save(file.c_str()));
    EXPECT_EQ(ReadBytes(file), saved);

    ConfFile empty;
    ASSERT_TRUE(empty.Save(file.c_str()));
    EXPECT_EQ(ReadBytes(file), "");
}

// Save drops lines that hold no entry and ends each line with CR LF. The sample must therefore
// consist of entry lines with that ending; a blank line added to it would fail here.
TEST_F(ConfFileTest, SampleConfigComesBackUnchanged)
{
    const fs::path sample = fs::path(KESTRANE_SOURCE_DIR) / "sample" / "config.conf";
    const fs::path file = dir / "config.conf";
    fs::copy_file(sample, file);
    ConfFile conf;
    conf.Load(file.c_str());
    EXPECT_NE(conf.Find("EnableAutoSystemMapAtStartup"), -1);
    EXPECT_NE(conf.Find("EnableSound"), -1);
    ASSERT_TRUE(conf.Save(file.c_str()));
    EXPECT_EQ(ReadBytes(file), ReadBytes(sample));
}

TEST_F(ConfFileTest, SaveKeepsModeAndSymbolicLink)
{
    const fs::path real = dir / "real.conf";
    const fs::path link = dir / "config.conf";
    WriteBytes(real, "Old=1\r\n");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    // The link's target is a bare file name, which is resolved from the folder the link is in.
    fs::create_symlink(real.filename(), link);

    ConfFile conf;
    conf.Add("New", "2");
    ASSERT_TRUE(conf.Save(link.c_str()));
    // Writing a new file over the link's own name would turn the link into a plain file and leave
    // real.conf with its old bytes.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), "New=2\r\n");
    struct stat info;
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    // The mask leaves out the file type, which st_mode holds as well.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(ConfFileTest, FailedSaveKeepsTheOldFile)
{
    const std::string old = "EnableAutoSystemMapAtStartup=0\r\nEnableSound=1\r\n";
    ConfFile conf;
    conf.Add("EnableAutoSystemMapAtStartup", "1");
    // A value of 4000 bytes, so that the output surely passes the limit of 1000 set below.
    conf.Add("EnableAutoEnlightMapAtStartup", std::string(4000, '1').c_str());
    const fs::path file = dir / "config.conf";

    // The write stops part way: the file size limit cuts it short.
    WriteBytes(file, old);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered, because a process may raise that again up to the hard limit.
    small.rlim_cur = 1000;
    // By default this signal ends the process. Ignored, it lets the write fail with an error that
    // Save can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is checked only after the limit is lifted, since it holds for every file this
    // process writes, a test log included.
    const bool written = conf.Save(file.c_str());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(file), old);
    // A half-written temporary file would show up here.
    EXPECT_EQ(FolderListing(), std::vector<std::string>{"config.conf"});

    // Places that cannot take the file at all.
    EXPECT_FALSE(conf.Save((dir / "no folder" / "config.conf").c_str()));
    std::string reason;
    EXPECT_FALSE(conf.Save(dir.c_str(), &reason));
    // The system's own message for the error, so this depends on the platform's wording.
    EXPECT_EQ(reason, "Is a directory");
    EXPECT_FALSE(conf.Save(""));
    EXPECT_FALSE(conf.Save(nullptr));
    EXPECT_EQ(ReadBytes(file), old);
}

TEST_F(ConfFileTest, SaveLeavesReadOnlyFilesAloneAndRewritesInReadOnlyFolders)
{
    const std::string old = "EnableSound=1\r\n";
    ConfFile conf;
    conf.Add("EnableSound", "0");
    const fs::path file = dir / "config.conf";
    WriteBytes(file, old);
    // A read-only file stays, even in a folder that could take a new one.
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    // The folder is open to all, so a save that put a new file in place of the old one would
    // succeed; the refusal must come from the file's own mode.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    EXPECT_FALSE(SaveWithoutPrivileges(conf, file));
    EXPECT_EQ(ReadBytes(file), old);
    // A folder that takes no new file: the file itself is rewritten.
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    // Without write permission on the folder no file can be created or renamed there, so writing
    // into the existing file is the only way left.
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    EXPECT_TRUE(SaveWithoutPrivileges(conf, file));
    EXPECT_EQ(ReadBytes(file), "EnableSound=0\r\n");
    // Puts the old bytes back, so that the last save has something to change.
    WriteBytes(file, old);
    EXPECT_EQ(FolderListing(), std::vector<std::string>{"config.conf"});
    // With both writable the same user saves: the permissions were the reason.
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    EXPECT_TRUE(SaveWithoutPrivileges(conf, file));
    EXPECT_EQ(ReadBytes(file), "EnableSound=0\r\n");
}

} // namespace

// A save of the keys the program owns changes their lines and nothing else:
// lines the player wrote by hand, entries added since the start, lines that
// are no entry and every line end stay as they are.
TEST_F(ConfFileTest, SaveKeysChangesOnlyTheOwnedLines)
{
    const std::vector<std::string> owned = {"EnableAutoSystemMapAtStartup", "EnableAutoEnlightMapAtStartup"};
    ConfFile conf;
    conf.Add("EnableAutoSystemMapAtStartup", "1");
    conf.Add("EnableAutoEnlightMapAtStartup", "0");
    conf.Add("EnableSound", "1"); // held, but not owned: the file's line wins
    // A changed line keeps its own line end, or the lack of one. Only the first line of a key
    // changes, the one Find gives. Missing keys are added with CR LF in the order of owned, after
    // the last line is closed if it was open. They go before a line with a zero byte, because Load
    // would never reach them behind it: there 5 bytes, 32 and 33 for the new lines and 9 old ones
    // make the 79.
    const struct
    {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"no file", "", "EnableAutoSystemMapAtStartup=1\r\nEnableAutoEnlightMapAtStartup=0\r\n"},
        {"hand edits kept",
         "# my server\nDataServerAddress=http://10.0.0.2:8470\nEnableAutoSystemMapAtStartup=0\r\n"
         "MaxAnswerMegabytes=64\r\nEnableSound=0\n=odd\nEnableAutoEnlightMapAtStartup=1",
         "# my server\nDataServerAddress=http://10.0.0.2:8470\nEnableAutoSystemMapAtStartup=1\r\n"
         "MaxAnswerMegabytes=64\r\nEnableSound=0\n=odd\nEnableAutoEnlightMapAtStartup=0"},
        {"second line of a key kept", "EnableAutoSystemMapAtStartup=0\nEnableAutoSystemMapAtStartup=0\n",
         "EnableAutoSystemMapAtStartup=1\nEnableAutoSystemMapAtStartup=0\nEnableAutoEnlightMapAtStartup="
         "0\r\n"},
        {"missing key after a last line without its end", "Note=x",
         "Note=x\r\nEnableAutoSystemMapAtStartup=1\r\nEnableAutoEnlightMapAtStartup=0\r\n"},
        {"new keys in front of a zero byte", std::string("A=1\r\nB=2\0C=3\r\n", 14),
         std::string(
             "A=1\r\nEnableAutoSystemMapAtStartup=1\r\nEnableAutoEnlightMapAtStartup=0\r\nB=2\0C=3\r\n", 79)},
    };
    for (const auto& c : cases) {
        const fs::path file = dir / "config.conf";
        // The file of the case before must go, because an empty before stands for no file at all.
        fs::remove(file);
        if (!c.before.empty())
            WriteBytes(file, c.before);
        std::string reason;
        EXPECT_TRUE(conf.SaveKeys(file.c_str(), owned, &reason)) << c.name << ": " << reason;
        EXPECT_EQ(ReadBytes(file), c.after) << c.name;
        EXPECT_EQ(FolderListing(), std::vector<std::string>{"config.conf"}) << c.name;
        // What Load reads back holds the owned values.
        ConfFile back;
        back.Load(file.c_str());
        // If the key were not found, Find would give -1 and GetValue null, which fails the
        // comparison instead of crashing.
        EXPECT_STREQ(back.GetValue(back.Find("EnableAutoSystemMapAtStartup")), "1") << c.name;
    }

    // A file that is there but cannot be read is not overwritten blind.
    if (::geteuid() != 0) {
        const fs::path file = dir / "config.conf";
        WriteBytes(file, "Keep=me\r\n");
        // The file can be written but not read, so a save that skipped reading the old lines would
        // go through and lose them.
        fs::permissions(file, fs::perms::owner_write);
        std::string reason;
        EXPECT_FALSE(conf.SaveKeys(file.c_str(), owned, &reason));
        EXPECT_EQ(reason, "Permission denied");
        // Reading is allowed again first; otherwise ReadBytes would return an empty string and the
        // check would fail for the wrong reason.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(ReadBytes(file), "Keep=me\r\n");
    }
}
