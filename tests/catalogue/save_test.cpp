/*
 * Checks that a Save which fails leaves the disk as it was, and that one which succeeds replaces
 * only the content. Failures are brought about by a file size limit, a folder in the file's place,
 * missing paths and withdrawn permissions. After each, the tests compare the old bytes where there
 * were any, and count the folder's entries to catch a leftover temporary file.
 */
#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "tests/catalogue/CatalogueTestSupport.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kOldContent = "|1|0|0|Old|content|";

// Makes well over 100,000 bytes on disk, far past the size limit of 1000 set below, so the write
// must break off partway.
void FillBig(CSystem_List& list)
{
    for (int32_t i = 1; i <= 2000; ++i)
        list.Add(i, "Some system name", "A description long enough to fill the file", 1, 2);
}

// Saves in a child process that, when the tests run as root (for whom
// permissions do not hold), first becomes an unprivileged user.
bool SaveWithoutPrivileges(const CSystem_List& list, const std::string& file)
{
    // The child has its own copy of the list, and only the child gives up its privileges, which it
    // could not take back. The group is changed first because it could no longer be changed once
    // the user is. _exit skips the exit handlers inherited from the test program. Status 1 means
    // saved, 0 not saved and 3 that the privileges could not be dropped.
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        _exit(list.Save(file.c_str()) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 3) << "could not drop privileges";
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

} // namespace

TEST(CatalogueSave, FailedWriteKeepsTheOldFileWhole)
{
    TempFolder folder;
    const std::string file = folder.Write("systems.dat", kOldContent);
    CSystem_List list;
    FillBig(list);
    {
        // The braces end the limit's life before the test goes on to write its next file.
        const FileSizeLimit limit(1000);
        EXPECT_FALSE(list.Save(file.c_str()));
    }
    EXPECT_EQ(ReadBytes(file), kOldContent);
    EXPECT_EQ(folder.EntryCount(), 1u) << "a temporary file was left behind";

    CPlanet_List planets;
    for (int32_t i = 1; i <= 2000; ++i)
        planets.Add(i, "Planet", "Description of a planet", 1, 2, 3, 4);
    const std::string planetsFile = folder.Write("planets.dat", kOldContent);
    {
        const FileSizeLimit limit(1000);
        EXPECT_FALSE(planets.Save(planetsFile.c_str()));
    }
    EXPECT_EQ(ReadBytes(planetsFile), kOldContent);
    EXPECT_EQ(folder.EntryCount(), 2u);
}

TEST(CatalogueSave, FailedRenameKeepsWhatIsThere)
{
    TempFolder folder;
    // A folder in the file's place cannot be replaced by the new file.
    fs::create_directory(folder.Path() / "systems.dat");
    // The file inside lets the test see that the folder's content survived as well.
    folder.Write("systems.dat/inside", kOldContent);
    CSystem_List list;
    FillBig(list);
    EXPECT_FALSE(list.Save(folder.File("systems.dat").c_str()));
    EXPECT_TRUE(fs::is_directory(folder.Path() / "systems.dat"));
    EXPECT_EQ(ReadBytes(folder.File("systems.dat/inside")), kOldContent);
    EXPECT_EQ(folder.EntryCount(), 1u) << "a temporary file was left behind";
}

TEST(CatalogueSave, MissingFolderWritesNothing)
{
    TempFolder folder;
    CSystem_List list;
    FillBig(list);
    EXPECT_FALSE(list.Save(folder.File("no/such/folder/systems.dat").c_str()));
    EXPECT_FALSE(list.Save(""));
    EXPECT_FALSE(list.Save(nullptr));
    // No entries also means that Save did not create the missing folders of the first path.
    EXPECT_EQ(folder.EntryCount(), 0u);
}

TEST(CatalogueSave, ReadOnlyFolderOrFileKeepsTheOldFile)
{
    TempFolder folder;
    const std::string file = folder.Write("systems.dat", kOldContent);
    CSystem_List list;
    FillBig(list);
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const fs::perms open = fs::perms::all;
    const fs::perms search = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

    // Without write permission no file can be created or renamed here, while the search permission
    // keeps the existing file reachable by its path.
    fs::permissions(folder.Path(), readOnly | search);
    EXPECT_FALSE(SaveWithoutPrivileges(list, file));
    fs::permissions(folder.Path(), open);
    EXPECT_EQ(ReadBytes(file), kOldContent);
    EXPECT_EQ(folder.EntryCount(), 1u);

    // Now the folder is writable and only the file is not. Putting a new file in its place would
    // be allowed by the folder, so Save has to respect the file's own permission.
    fs::permissions(file, readOnly);
    EXPECT_FALSE(SaveWithoutPrivileges(list, file));
    EXPECT_EQ(ReadBytes(file), kOldContent);
    EXPECT_EQ(folder.EntryCount(), 1u);
}

TEST(CatalogueSave, ReplacedFileKeepsItsPermissionsAndLinks)
{
    TempFolder folder;
    const std::string file = folder.Write("systems.dat", kOldContent);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(file, folder.Path() / "link.dat");
    CSystem_List list;
    list.Add(3, "New", "content", 0, 0);
    // Saving through the link must replace the file it points to. A rename onto the link's own
    // path would leave a plain file there and the old content in the target.
    ASSERT_TRUE(list.Save(folder.File("link.dat").c_str()));
    EXPECT_TRUE(fs::is_symlink(folder.Path() / "link.dat"));
    EXPECT_EQ(ReadBytes(file), "|3|0|0|New|content|");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The two entries are the file and its link.
    EXPECT_EQ(folder.EntryCount(), 2u);
}
