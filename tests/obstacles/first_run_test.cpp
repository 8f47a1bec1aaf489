// A whole first run after launch, through the real game loop and the layer's
// test facility: Enter on the title screen, then no keys at a fixed 1/60 s per
// pass, until a head hits something. Since rand() is never seeded, every
// launch must meet the same rows and end the same way.
#include "crawler/crawler.h"
#include "game/game.h"
#include "obstacles/obstacle_field.h"

#include "platform_test.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Where a run started by FirstRunOnEveryLaunch writes its outcome.
const char *const outcomeVariable = "VORLINGO_FIRST_RUN_OUTCOME";
const int passLimit = 60 * 120;

TEST(FirstRun, EndsOnAHitWithTheRowsOfTheThirdField)
{
    Game game;
    game.Init();
    ASSERT_EQ(game.state, GameState::Menu);
    pt::SetFixedFrameTime(1.0f / 60.0f);

    std::vector<std::vector<int>> script(1 + passLimit);
    script[0] = {KEY_ENTER};
    pt::SetKeyScript(script);

    std::vector<Obstacle> firstRows;
    int hitFrame = -1;
    bool hitSound = false;
    pt::BeginTrace();
    pt::SetFrameHook([&](int frame) {
        const std::vector<pt::Event> events = pt::EndTrace();
        pt::BeginTrace();
        if (frame == 0) firstRows = game.obstacleField->obstacles;
        if (game.state == GameState::GameOver && hitFrame < 0) {
            hitFrame = frame;
            for (const pt::Event &e : events)
                hitSound = hitSound || (e.call == pt::Call::PlaySound && e.text == "assets/sounds/hit.wav");
            // Nothing more to see: an empty script closes the loop.
            pt::SetKeyScript({});
        }
    });
    game.Run();
    pt::EndTrace();
    pt::SetFrameHook({});

    ASSERT_EQ(game.state, GameState::GameOver) << "no hit within " << passLimit << " passes";
    EXPECT_TRUE(hitSound);
    // Pass 0 started the run; every later pass up to the hit was a run update.
    const int passes = hitFrame;
    EXPECT_GT(passes, 0);
    EXPECT_NEAR(game.score, game.distance * 0.1f, game.distance * 1e-5f);
    EXPECT_TRUE(game.crawler->CheckCollision(*game.obstacleField, game.distance));
    game.Shutdown();

    // Unseeded, rand() runs as if seeded with 1. The game built two fields
    // before the run's own, and nothing else drew from the sequence.
    std::srand(1);
    const ObstacleField first, second, third;
    ASSERT_EQ(firstRows.size(), third.obstacles.size());
    for (size_t i = 0; i < firstRows.size(); i++) {
        EXPECT_EQ(firstRows[i].kind, third.obstacles[i].kind) << i;
        EXPECT_EQ(firstRows[i].position.x, third.obstacles[i].position.x) << i;
        EXPECT_EQ(firstRows[i].position.z, third.obstacles[i].position.z) << i;
        EXPECT_EQ(firstRows[i].size.x, third.obstacles[i].size.x) << i;
    }

    std::printf("first run: %d passes, score %.6f, distance %.6f\n", passes, game.score, game.distance);
    if (const char *path = std::getenv(outcomeVariable)) {
        std::ofstream out(path);
        char line[128];
        std::snprintf(line, sizeof line, "%d %.9g %.9g\n", passes, game.score, game.distance);
        out << line;
    }
}

std::string ReadAll(const std::string &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(FirstRun, FirstRunOnEveryLaunchIsTheSame)
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';

    // Two fresh launches, each with rand() untouched.
    std::vector<std::string> outcomes;
    for (int launch = 0; launch < 2; launch++) {
        const std::string path = "/tmp/vorlingo-first-run-" + std::to_string(getpid()) + "-" + std::to_string(launch);
        std::remove(path.c_str());
        const std::string command = std::string(outcomeVariable) + "='" + path + "' '" + self +
                                    "' --gtest_filter=FirstRun.EndsOnAHitWithTheRowsOfTheThirdField >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << "launch " << launch;
        outcomes.push_back(ReadAll(path));
        std::remove(path.c_str());
        ASSERT_FALSE(outcomes.back().empty()) << "launch " << launch << " reported nothing";
    }
    EXPECT_EQ(outcomes[0], outcomes[1]);
    std::printf("both launches: %s", outcomes[0].c_str());
}

}  // namespace
