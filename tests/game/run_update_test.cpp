// The run update: how distance, speed and score advance, when the score
// sound plays, what the pass of a hit does, and that none of it allocates.
#include "game_harness.h"

#include "test_support.h"

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

using namespace gametest;

namespace {

struct MotionCase {
    const char *name;
    float dt;
    int passes;
};

void PrintTo(const MotionCase &c, std::ostream *os) { *os << c.name; }

class MotionTest : public GameTest, public ::testing::WithParamInterface<MotionCase> {};

TEST_P(MotionTest, DistanceSpeedAndScoreAfterFixedPasses)
{
    const MotionCase &c = GetParam();
    StartPlaying();

    const std::vector<Frame> frames = Play(std::vector<std::vector<int>>(c.passes), c.dt);

    ASSERT_EQ(static_cast<int>(frames.size()), c.passes);
    EXPECT_EQ(game.state, GameState::Playing);
    // Each pass moves by the speed it started with, then speeds up by 0.5 dt.
    const double dt = c.dt, n = c.passes, t = n * dt;
    const double speed = 15.0 + 0.5 * t;
    const double distance = 15.0 * t + 0.25 * dt * dt * n * (n - 1.0);
    EXPECT_NEAR(game.speed, speed, speed * 1e-5);
    EXPECT_NEAR(game.distance, distance, distance * 1e-5);
    EXPECT_NEAR(game.score, game.distance * 0.1, game.distance * 1e-6);
    // The camera was given this pass's distance.
    EXPECT_EQ(game.scene->camera.position.z, game.distance - 15.0f);
    EXPECT_EQ(game.scene->camera.target.z, game.distance + 10.0f);
}

const MotionCase motionCases[] = {
    {"OnePass", 1.0f / 60.0f, 1},      {"OneSecond", 1.0f / 60.0f, 60},   {"TenSeconds", 1.0f / 60.0f, 600},
    {"ThirtyHertz", 1.0f / 30.0f, 90}, {"QuarterSecondFrames", 0.25f, 8},
};

INSTANTIATE_TEST_SUITE_P(FrameTimes, MotionTest, ::testing::ValuesIn(motionCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct MilestoneCase {
    const char *name;
    float score;
    int lastMilestone;
    float dt;
    int scoreSounds;
    int milestoneAfter;
};

void PrintTo(const MilestoneCase &c, std::ostream *os) { *os << c.name; }

class MilestoneTest : public GameTest, public ::testing::WithParamInterface<MilestoneCase> {};

TEST_P(MilestoneTest, TheScoreSoundPlaysOncePerNewHundred)
{
    const MilestoneCase &c = GetParam();
    StartPlaying();
    game.score = c.score;
    game.lastMilestone = c.lastMilestone;

    pt::BeginTrace();
    game.UpdateRun(c.dt);
    const std::vector<std::string> sounds = Sounds(pt::EndTrace());

    EXPECT_EQ(sounds, std::vector<std::string>(c.scoreSounds, scoreWav));
    EXPECT_EQ(game.lastMilestone, c.milestoneAfter);
}

// A pass of dt adds 1.5 dt to the score at the starting speed of 15.
const MilestoneCase milestoneCases[] = {
    {"EndsAt99Point99", 99.0f, 0, 0.66f, 0, 0},
    {"ReachesAHundred", 99.99f, 0, 1.0f / 60.0f, 1, 1},
    {"StaysInAnAnnouncedHundred", 150.0f, 1, 1.0f / 60.0f, 0, 1},
    {"ReachesTheNextHundred", 199.99f, 1, 1.0f / 60.0f, 1, 2},
    {"CrossesTwoHundredsInOneLongPass", 99.0f, 0, 100.0f, 1, 2},
};

INSTANTIATE_TEST_SUITE_P(Scores, MilestoneTest, ::testing::ValuesIn(milestoneCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(GameTest, ARestartAnnouncesTheFirstHundredAgain)
{
    pt::BeginTrace();
    StartPlaying();
    game.score = 99.99f;
    game.UpdateRun(frameTime);
    game.state = GameState::GameOver;
    StartPlaying();
    game.score = 99.99f;
    game.UpdateRun(frameTime);
    const std::vector<std::string> sounds = Sounds(pt::EndTrace());

    EXPECT_EQ(sounds, (std::vector<std::string>{startWav, scoreWav, startWav, scoreWav}));
}

TEST_F(GameTest, ThePassOfAHitCountsItsScoreThenPlaysTheHitAndShowsGameOver)
{
    StartPlaying();
    game.score = 99.99f;
    PlaceWallOnLeftHead(game, 15.0f * frameTime);

    const std::vector<Frame> frames = Play({{}});

    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(game.state, GameState::GameOver);
    EXPECT_EQ(Sounds(frames[0]), (std::vector<std::string>{scoreWav, hitWav}));
    EXPECT_TRUE(Calls(frames[0], pt::Call::BeginMode3D).empty());
    const auto texts = Calls(frames[0], pt::Call::DrawText);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "GAME OVER!");
    EXPECT_EQ(texts[1].text, "FINAL SCORE: 100");
}

// A row whose near edge lies halfway through the next update's step: that
// update, and not the one after, must meet it, both in the collision test and
// in the chain's pit query.
TEST_F(GameTest, AnUpdateMeetsTheRowsAtTheDistanceItAdvancedTo)
{
    StartPlaying();
    for (int pass = 0; pass < 60; pass++) game.UpdateRun(frameTime);   // the chain settles on the ground
    const float edge = game.distance + game.speed * frameTime * 0.5f;
    // A wall on the left head, whose box reaches a radius ahead of the distance.
    PlaceWallOnLeftHead(game, edge + game.crawler->leftHead.radius + 1.0f);
    // A narrow pit under the middle of the chain, clear of both heads' boxes.
    game.obstacleField->obstacles.push_back({ObstacleKind::Pit, {0.0f, 0.0f, edge + 4.0f}, {1.6f, 0.1f, 8.0f}});
    const float floorY = game.crawler->groundHeight * 0.5f;
    auto lowest = [this] {
        float y = 1.0f;
        for (int i = 1; i < game.crawler->pointCount - 1; i++) y = std::min(y, game.crawler->points[i].y);
        return y;
    };
    ASSERT_EQ(lowest(), floorY);
    ASSERT_FALSE(game.crawler->CheckCollision(*game.obstacleField, game.distance));

    game.UpdateRun(frameTime);

    EXPECT_EQ(game.state, GameState::GameOver);
    EXPECT_LT(lowest(), floorY) << "the chain was held up over the pit";
}

TEST_F(GameTest, TheWorldStaysFrozenAfterAHit)
{
    StartPlaying();
    PlaceWallOnLeftHead(game, 15.0f * frameTime);
    Play({{}});
    ASSERT_EQ(game.state, GameState::GameOver);
    const float distance = game.distance, score = game.score, speed = game.speed;
    const Camera3D camera = game.scene->camera;

    const std::vector<Frame> frames = Play({{}, {}, {}});

    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(game.distance, distance);
    EXPECT_EQ(game.score, score);
    EXPECT_EQ(game.speed, speed);
    EXPECT_EQ(game.scene->camera.position.z, camera.position.z);
    for (const Frame &frame : frames) EXPECT_TRUE(Sounds(frame).empty());
}

// Every running pass, spawning and dropping rows as the run goes on, draws
// and updates with what the world objects allocated when they were made.
TEST_F(GameTest, RunningPassesAllocateNothing)
{
    constexpr int passes = 900;   // 15 s: about ten rows laid ahead and as many dropped
    std::vector<std::size_t> counts(passes + 1);
    std::vector<std::vector<int>> script(passes + 1);
    script[0] = {KEY_ENTER};
    pt::Reset();
    pt::SetFixedFrameTime(frameTime);
    pt::SetKeyScript(std::move(script));
    const int first = pt::FrameCount();
    Game *running = &game;
    pt::SetFrameHook([&counts, running, first](int frame) {
        counts[frame - first] = test::AllocationCount();
        // A hit would freeze the world; keep it moving so rows keep coming and going.
        if (running->state == GameState::GameOver) running->state = GameState::Playing;
    });

    game.Run();
    pt::SetFrameHook({});

    std::vector<int> allocatingPasses;
    for (int pass = 1; pass <= passes; pass++)
        if (counts[pass] != counts[pass - 1]) allocatingPasses.push_back(pass);
    EXPECT_TRUE(allocatingPasses.empty())
        << "first allocating pass: " << allocatingPasses.front() << " of " << allocatingPasses.size();
    EXPECT_GT(game.distance, 250.0f);
}

}   // namespace
