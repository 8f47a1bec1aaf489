// The loop's state machine: which key starts a run from which screen, in
// which frame, and how Escape ends the loop.
#include "game_harness.h"

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

using namespace gametest;

namespace {

enum class Screen { Title, Running, RunningIntoWall, GameOver };

struct KeyCase {
    const char *name;
    Screen screen;
    std::vector<std::vector<int>> script;
    GameState finalState;
    std::vector<int> startFrames;   // passes that started a run
};

void PrintTo(const KeyCase &c, std::ostream *os) { *os << c.name; }

class KeyTest : public GameTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTest, StartsARunOnlyWhereAndWhenTheKeyGoesDown)
{
    const KeyCase &c = GetParam();
    switch (c.screen) {
    case Screen::Title:
        break;
    case Screen::Running:
        StartPlaying();
        break;
    case Screen::RunningIntoWall:
        StartPlaying();
        PlaceWallOnLeftHead(game, 15.0f * frameTime);
        break;
    case Screen::GameOver:
        StartPlaying();
        game.state = GameState::GameOver;
        break;
    }

    const std::vector<Frame> frames = Play(c.script);

    ASSERT_EQ(frames.size(), c.script.size());
    std::vector<int> startFrames;
    for (int k = 0; k < static_cast<int>(frames.size()); k++)
        for (const std::string &sound : Sounds(frames[k]))
            if (sound == startWav) startFrames.push_back(k);
    EXPECT_EQ(startFrames, c.startFrames);
    EXPECT_EQ(game.state, c.finalState);
}

const KeyCase keyCases[] = {
    {"EnterOnTheTitle", Screen::Title, {{KEY_ENTER}}, GameState::Playing, {0}},
    {"EnterCountsInTheFrameItGoesDown", Screen::Title, {{}, {}, {KEY_ENTER}, {KEY_ENTER}},
     GameState::Playing, {2}},
    {"KeypadEnterOnTheTitle", Screen::Title, {{KEY_KP_ENTER}, {}, {KEY_KP_ENTER}}, GameState::Menu, {}},
    {"ROnTheTitle", Screen::Title, {{KEY_R}, {}, {KEY_R}}, GameState::Menu, {}},
    {"EnterWhileRunning", Screen::Running, {{KEY_ENTER}, {}, {KEY_ENTER}}, GameState::Playing, {}},
    {"RWhileRunning", Screen::Running, {{KEY_R}, {}, {KEY_R}}, GameState::Playing, {}},
    {"EnterAgainAfterStarting", Screen::Title, {{KEY_ENTER}, {}, {KEY_ENTER}}, GameState::Playing, {0}},
    {"ROnGameOver", Screen::GameOver, {{}, {KEY_R}}, GameState::Playing, {1}},
    {"EnterOnGameOver", Screen::GameOver, {{KEY_ENTER}, {}, {KEY_ENTER}}, GameState::GameOver, {}},
    {"KeypadEnterOnGameOver", Screen::GameOver, {{KEY_KP_ENTER}}, GameState::GameOver, {}},
    // R held through the hit is not a press: it has to be let go first.
    {"RHeldThroughAHit", Screen::RunningIntoWall, {{KEY_R}, {KEY_R}, {KEY_R}, {}, {KEY_R}},
     GameState::Playing, {4}},
};

INSTANTIATE_TEST_SUITE_P(Keys, KeyTest, ::testing::ValuesIn(keyCases),
                         [](const auto &info) { return std::string(info.param.name); });

class EscapeTest : public GameTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(EscapeTest, EndsTheLoopOnEveryScreen)
{
    GameState expected = GameState::Menu;
    if (GetParam() != Screen::Title) {
        StartPlaying();
        expected = GameState::Playing;
    }
    if (GetParam() == Screen::GameOver) game.state = expected = GameState::GameOver;
    const int before = pt::FrameCount();

    // Escape goes down in the third frame; the two passes before it are the last.
    const std::vector<Frame> frames = Play({{}, {}, {KEY_ESCAPE}, {}, {}, {}});

    EXPECT_EQ(frames.size(), 2u);
    EXPECT_EQ(pt::FrameCount() - before, 2);
    EXPECT_EQ(game.state, expected);
}

const char *Name(Screen screen)
{
    switch (screen) {
    case Screen::Title: return "Title";
    case Screen::Running: return "Running";
    case Screen::RunningIntoWall: return "RunningIntoWall";
    case Screen::GameOver: return "GameOver";
    }
    return "";
}

void PrintTo(Screen screen, std::ostream *os) { *os << Name(screen); }

std::string ScreenName(const ::testing::TestParamInfo<Screen> &info) { return Name(info.param); }

INSTANTIATE_TEST_SUITE_P(Screens, EscapeTest,
                         ::testing::Values(Screen::Title, Screen::Running, Screen::GameOver), ScreenName);

TEST_F(GameTest, EscapeHeldFromTheFirstFrameRunsNoPass)
{
    const int before = pt::FrameCount();
    EXPECT_TRUE(Play({{KEY_ESCAPE, KEY_ENTER}, {}}).empty());
    EXPECT_EQ(pt::FrameCount(), before);
    EXPECT_EQ(game.state, GameState::Menu);
}

TEST_F(GameTest, TheStartingPassPlaysTheStartSoundAndMovesNothing)
{
    const Camera3D cameraBefore = game.scene->camera;

    const std::vector<Frame> frames = Play({{KEY_ENTER}});

    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(Sounds(frames[0]), std::vector<std::string>{startWav});
    EXPECT_EQ(game.state, GameState::Playing);
    EXPECT_EQ(game.distance, 0.0f);
    EXPECT_EQ(game.score, 0.0f);
    EXPECT_EQ(game.speed, 15.0f);
    EXPECT_EQ(game.lastMilestone, 0);
    EXPECT_EQ(game.crawler->leftHead.position.x, 2.0f);
    EXPECT_EQ(game.crawler->rightHead.position.x, -2.0f);

    // The frame of that pass is already the running screen of the new run.
    const auto modes = Calls(frames[0], pt::Call::BeginMode3D);
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].camera.position.z, cameraBefore.position.z);
    EXPECT_EQ(modes[0].camera.target.z, cameraBefore.target.z);
    const auto texts = Calls(frames[0], pt::Call::DrawText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "SCORE: 00000");

    // The first update comes with the next pass.
    Play({{}});
    EXPECT_FLOAT_EQ(game.distance, 15.0f * frameTime);
}

TEST_F(GameTest, ARestartBuildsTheNewWorldBeforeDroppingTheOld)
{
    StartPlaying();
    for (int pass = 0; pass < 30; pass++) game.UpdateRun(frameTime);
    const float oldDistance = game.distance;
    game.state = GameState::GameOver;
    const Crawler *oldCrawler = game.crawler.get();
    const ObstacleField *oldField = game.obstacleField.get();

    const std::vector<Frame> frames = Play({{KEY_R}, {}});

    ASSERT_EQ(frames.size(), 2u);
    // Both old objects were still alive when their successors were made.
    EXPECT_NE(game.crawler.get(), oldCrawler);
    EXPECT_NE(game.obstacleField.get(), oldField);
    EXPECT_EQ(game.lastMilestone, 0);
    // The camera stays where the last run left it until the new run's first update.
    const auto restartFrame = Calls(frames[0], pt::Call::BeginMode3D);
    const auto nextFrame = Calls(frames[1], pt::Call::BeginMode3D);
    ASSERT_EQ(restartFrame.size(), 1u);
    ASSERT_EQ(nextFrame.size(), 1u);
    EXPECT_EQ(restartFrame[0].camera.position.z, oldDistance - 15.0f);
    EXPECT_EQ(nextFrame[0].camera.position.z, game.distance - 15.0f);
    EXPECT_EQ(nextFrame[0].camera.target.z, game.distance + 10.0f);
}

bool SameRows(const std::vector<Obstacle> &a, const std::vector<Obstacle> &b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        const Obstacle &x = a[i], &y = b[i];
        if (x.kind != y.kind || x.position.x != y.position.x || x.position.y != y.position.y ||
            x.position.z != y.position.z || x.size.x != y.size.x || x.size.y != y.size.y ||
            x.size.z != y.size.z)
            return false;
    }
    return true;
}

// Two fields are built and dropped before the first run, which therefore meets
// the third set of rows of the unseeded sequence; a restart goes on from there.
TEST(GameStartup, TheFirstRunMeetsTheThirdFieldOfTheRandomSequence)
{
    std::srand(1);
    std::vector<Obstacle> firstRun, secondRun;
    {
        Game game;
        game.Init();
        game.StartRun();
        firstRun = game.obstacleField->obstacles;
        game.StartRun();
        secondRun = game.obstacleField->obstacles;
        game.Shutdown();
    }

    std::srand(1);
    const ObstacleField first, second, third, fourth;
    EXPECT_TRUE(SameRows(firstRun, third.obstacles));
    EXPECT_TRUE(SameRows(secondRun, fourth.obstacles));
    EXPECT_FALSE(SameRows(firstRun, secondRun));
}

TEST(GameStartup, ConstructionOpensAndCreatesNothing)
{
    const Game game;
    EXPECT_EQ(game.state, GameState::Menu);
    EXPECT_EQ(game.screenWidth, 1280);
    EXPECT_EQ(game.screenHeight, 720);
    EXPECT_FALSE(game.crawler);
    EXPECT_FALSE(game.scene);
    EXPECT_FALSE(game.obstacleField);
    EXPECT_FALSE(IsWindowReady());
    EXPECT_FALSE(IsAudioDeviceReady());
}

}  // namespace
