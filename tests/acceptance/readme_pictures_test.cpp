// What a newcomer sees first: every picture README.md shows must be tracked by
// git, since a clone holds nothing else.
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The targets of the Markdown images, ![text](target), in order.
std::vector<std::string> Pictures(const std::string &markdown)
{
    std::vector<std::string> targets;
    for (size_t at = markdown.find("!["); at != std::string::npos; at = markdown.find("![", at + 2)) {
        const size_t open = markdown.find("](", at), close = markdown.find(')', open);
        if (open == std::string::npos || close == std::string::npos) break;
        targets.push_back(markdown.substr(open + 2, close - open - 2));
    }
    return targets;
}

TEST(Readme, EveryPictureItShowsIsTrackedByGit)
{
    const std::string root = test::SourceDir().string();
    const test::ChildResult checkout = test::Run({"git", "-C", root, "rev-parse", "--is-inside-work-tree"});
    if (checkout.status != 0) GTEST_SKIP() << "the source tree is not a git checkout\n" << checkout.output;

    const std::vector<std::string> pictures = Pictures(test::ReadFile(test::SourceDir() / "README.md"));
    ASSERT_FALSE(pictures.empty()) << "README.md shows no pictures";
    for (const std::string &picture : pictures) {
        const test::ChildResult tracked = test::Run({"git", "-C", root, "ls-files", "--error-unmatch", "--", picture});
        EXPECT_EQ(tracked.status, 0) << picture << " is not in git\n" << tracked.output;
        EXPECT_TRUE(std::filesystem::is_regular_file(test::SourceDir() / picture)) << picture;
    }
}

}   // namespace
