// The folder queries the game uses to find its data: DirectoryExists and
// GetApplicationDirectory.
#include "raylib.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Builds folders, files, links and a FIFO in a scratch directory and checks which of them count as
// folders, then checks that the program's own folder is reported the same from a different current
// directory. Links are judged by their target, so a dangling one is no folder.
TEST(DirectoryExists, TrueForFoldersAndLinksToThemAlone)
{
    const test::ScratchDir scratch;
    fs::create_directory("folder");
    std::ofstream("file") << "x";
    fs::create_directory_symlink("folder", "link-to-folder");
    fs::create_symlink("file", "link-to-file");
    fs::create_symlink("nowhere", "dangling");
    // A FIFO exists but is neither file nor folder, and opening one for reading can block until a
    // writer appears.
    ASSERT_EQ(mkfifo("fifo", 0600), 0);

    const struct {
        const char *path;
        bool folder;
    } cases[] = {
        {".", true},          {"folder", true},      {"folder/", true},       {"link-to-folder", true},
        {"file", false},      {"link-to-file", false}, {"dangling", false},   {"fifo", false},
        {"missing", false},   {"folder/missing", false}, {"", false},
    };
    for (const auto &c : cases) EXPECT_EQ(DirectoryExists(c.path), c.folder) << '"' << c.path << '"';
    EXPECT_TRUE(DirectoryExists(scratch.path().c_str()));
}

TEST(GetApplicationDirectory, IsThisProgramsFolderWithATrailingSlashWhereverItRuns)
{
    // parent_path leaves no final slash, so it is added back.
    const std::string expected = fs::path(test::SelfPath()).parent_path().string() + "/";
    EXPECT_EQ(GetApplicationDirectory(), expected);
    {
        const test::ScratchDir elsewhere;
        EXPECT_EQ(GetApplicationDirectory(), expected);
    }
    EXPECT_TRUE(DirectoryExists(GetApplicationDirectory()));
}

}   // namespace
