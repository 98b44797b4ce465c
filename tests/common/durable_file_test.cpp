#include "common/DurableFile.h"

#include "tests/catalogue/CatalogueTestSupport.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kOld = "old contents\r\n";
const std::string kNew = "the new contents, longer than the old ones\r\n";

class DurableFileTest : public ::testing::Test
{
protected:
    std::string File(const std::string& name) const { return folder.File(name); }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        return folder.Write(name, bytes);
    }

    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder folder;
    const fs::path& dir = folder.Path();
};

unsigned ModeOf(const std::string& file)
{
    struct stat info = {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// What a save gives: "saved", or the reason it failed.
std::string Save(const std::string& file, WhenFolderRefuses fallback = WhenFolderRefuses::Fail)
{
    std::string reason;
    if (SaveFileDurably(file.c_str(), kNew.data(), kNew.size(), fallback, &reason))
        return "saved";
    return reason;
}

// Runs save in a child process that, when the tests run as root (whom
// permissions do not bind), first becomes an unprivileged user; returns what
// save returned.
std::string AsUnprivilegedUser(const std::function<std::string()>& save)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            _exit(3);
        const std::string result = save();
        const bool written =
            ::write(channel[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
        _exit(written ? 0 : 4);
    }
    ::close(channel[1]);
    std::string result;
    char chunk[256];
    ssize_t got = 0;
    while ((got = ::read(channel[0], chunk, sizeof chunk)) > 0)
        result.append(chunk, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not drop privileges";
    return result;
}

} // namespace

TEST_F(DurableFileTest, ReplacesTheFileKeepingItsPermissionsAndLinks)
{
    const std::string real = Write("real.dat", kOld);
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    fs::create_symlink("real.dat", dir / "link.dat");

    EXPECT_EQ(Save(File("link.dat")), "saved");
    EXPECT_TRUE(fs::is_symlink(dir / "link.dat"));
    EXPECT_EQ(ReadBytes(real), kNew);
    EXPECT_EQ(ModeOf(real), 0640u);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"link.dat", "real.dat"}));

    // A new file gets the permissions a plain create gives it.
    const mode_t mask = ::umask(022);
    EXPECT_EQ(Save(File("new.dat")), "saved");
    ::umask(mask);
    EXPECT_EQ(ReadBytes(File("new.dat")), kNew);
    EXPECT_EQ(ModeOf(File("new.dat")), 0644u);
}

TEST_F(DurableFileTest, NothingCommittedLeavesNothingBehind)
{
    const std::string file = Write("file.dat", kOld);
    {
        DurableFile save(file.c_str());
        ASSERT_TRUE(save.IsOpen());
        save.Write(kNew.data(), kNew.size());
        EXPECT_EQ(Listing().size(), 2u);
    }
    EXPECT_EQ(ReadBytes(file), kOld);
    EXPECT_EQ(Listing(), std::vector<std::string>{"file.dat"});
}

TEST_F(DurableFileTest, AWriteThatFailsPartWayKeepsTheOldFile)
{
    const std::string file = Write("file.dat", kOld);
    std::string inPlace;
    std::string replaced;
    {
        const FileSizeLimit limit(10);
        inPlace = Save(file, WhenFolderRefuses::WriteInPlace);
        replaced = Save(file);
    }

    EXPECT_EQ(inPlace, "File too large");
    EXPECT_EQ(replaced, "File too large");
    EXPECT_EQ(ReadBytes(file), kOld);
    EXPECT_EQ(Listing(), std::vector<std::string>{"file.dat"});
}

TEST_F(DurableFileTest, PlacesThatCannotTakeTheFileSayWhy)
{
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo(File("pipe").c_str(), 0600), 0);
    const struct
    {
        std::string path;
        std::string reason;
    } cases[] = {
        {File("folder"), "Is a directory"},
        {File("pipe"), "Not a regular file"},
        {File("no folder/file.dat"), "No such file or directory"},
        {"", "No such file or directory"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Save(c.path), c.reason) << c.path;
        EXPECT_EQ(Save(c.path, WhenFolderRefuses::WriteInPlace), c.reason) << c.path;
    }
    std::string reason;
    EXPECT_FALSE(SaveFileDurably(nullptr, kNew.data(), kNew.size(), WhenFolderRefuses::Fail, &reason));
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"folder", "pipe"}));
}

TEST_F(DurableFileTest, AFolderThatTakesNoNewFileIsWrittenInPlaceOnlyWhenAsked)
{
    const std::string file = Write("file.dat", kOld);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);

    EXPECT_EQ(AsUnprivilegedUser([&] { return Save(file); }), "Permission denied");
    EXPECT_EQ(ReadBytes(file), kOld);

    EXPECT_EQ(AsUnprivilegedUser([&] { return Save(file, WhenFolderRefuses::WriteInPlace); }), "saved");
    EXPECT_EQ(ReadBytes(file), kNew);
    EXPECT_EQ(ModeOf(file), 0666u);

    // With no file to write in place, there is nothing to fall back on.
    EXPECT_EQ(AsUnprivilegedUser([&] { return Save(File("other.dat"), WhenFolderRefuses::WriteInPlace); }),
              "Permission denied");
    EXPECT_EQ(Listing(), std::vector<std::string>{"file.dat"});
}

TEST_F(DurableFileTest, AReadOnlyFileStaysEvenInAnOpenFolder)
{
    const std::string file = Write("file.dat", kOld);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    for (const WhenFolderRefuses fallback : {WhenFolderRefuses::Fail, WhenFolderRefuses::WriteInPlace})
        EXPECT_EQ(AsUnprivilegedUser([&] { return Save(file, fallback); }), "Permission denied");
    EXPECT_EQ(ReadBytes(file), kOld);
    EXPECT_EQ(Listing(), std::vector<std::string>{"file.dat"});
}

TEST_F(DurableFileTest, ASnapshotUndoesASaveOrLeavesItWhenDropped)
{
    const std::string file = Write("file.dat", kOld);
    fs::create_symlink("file.dat", dir / "link.dat");
    {
        // Through the link, as a save goes: the file it names comes back.
        FileSnapshot before(File("link.dat").c_str());
        ASSERT_EQ(Save(File("link.dat")), "saved");
        EXPECT_TRUE(before.Restore());
    }
    EXPECT_EQ(ReadBytes(file), kOld);
    EXPECT_TRUE(fs::is_symlink(dir / "link.dat"));
    {
        FileSnapshot before(file.c_str());
        ASSERT_EQ(Save(file), "saved");
    }
    EXPECT_EQ(ReadBytes(file), kNew);
    {
        // A file that was not there is not there again.
        FileSnapshot before(File("absent.dat").c_str());
        ASSERT_EQ(Save(File("absent.dat")), "saved");
        EXPECT_TRUE(before.Restore());
    }
    EXPECT_EQ(Listing(), (std::vector<std::string>{"file.dat", "link.dat"}));
}
