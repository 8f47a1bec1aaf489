// The loop's state machine: which key starts a run from which screen, in
// which frame, and how Escape ends the loop.
#include "game_harness.h"

#include "test_support.h"

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

using namespace gametest;

namespace {

// The situations a test starts from, not the game's own states: TitleWithEnterHeld differs from
// Title only in the keys already down, and RunningIntoWall from Running only in the obstacle
// waiting ahead.
enum class Screen { Title, TitleWithEnterHeld, Running, RunningIntoWall, GameOver };

// One row of the key table. The script holds one set of held keys per pass, and startFrames counts
// passes from 0; an empty list means that no pass may start a run.
struct KeyCase {
    const char *name;
    Screen screen;
    std::vector<std::vector<int>> script;
    GameState finalState;
    std::vector<int> startFrames;   // passes that started a run
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const KeyCase &c, std::ostream *os) { *os << c.name; }

class KeyTest : public GameTest, public ::testing::WithParamInterface<KeyCase> {};

// A start is recognised by its sound in the trace. Tracing begins inside Play, so the StartPlaying
// call that sets up some screens is never counted.
TEST_P(KeyTest, StartsARunOnlyWhereAndWhenTheKeyGoesDown)
{
    const KeyCase &c = GetParam();
    std::vector<int> heldBefore;
    switch (c.screen) {
    case Screen::Title: break;
    case Screen::TitleWithEnterHeld: heldBefore = {KEY_ENTER}; break;
    case Screen::Running: StartPlaying(); break;
    case Screen::RunningIntoWall:
        StartPlaying();
        // One update at speed 15 covers 15 / 60 = 0.25, so the wall stands where the first
        // scripted pass brings the head. StartPlaying has to come first, because it clears the
        // field.
        PlaceWallOnLeftHead(game, 15.0f * frameTime);
        break;
    case Screen::GameOver:
        StartPlaying();
        game.state = GameState::GameOver;
        break;
    }

    // Keys held beforehand have to go through Play, which resets the test facility before it
    // applies them.
    const std::vector<Frame> frames = Play(c.script, frameTime, heldBefore);

    // Frame indexes equal script indexes only if every entry gave exactly one pass, so a mismatch
    // stops the test here.
    ASSERT_EQ(frames.size(), c.script.size());
    std::vector<int> startFrames;
    for (int k = 0; k < static_cast<int>(frames.size()); k++)
        for (const std::string &sound : Sounds(frames[k]))
            if (sound == startWav) startFrames.push_back(k);
    EXPECT_EQ(startFrames, c.startFrames);
    EXPECT_EQ(game.state, c.finalState);
}

// An empty entry between two presses releases the key, which makes the second one a fresh press.
// Without it the key merely stays held, as in the last two entries of
// EnterCountsInTheFrameItGoesDown, where only pass 2 starts a run.
const KeyCase keyCases[] = {
    {"EnterOnTheTitle", Screen::Title, {{KEY_ENTER}}, GameState::Playing, {0}},
    {"EnterCountsInTheFrameItGoesDown", Screen::Title, {{}, {}, {KEY_ENTER}, {KEY_ENTER}}, GameState::Playing, {2}},
    {"KeypadEnterOnTheTitle", Screen::Title, {{KEY_KP_ENTER}, {}, {KEY_KP_ENTER}}, GameState::Menu, {}},
    // Held since before the title appeared: only a fresh press counts.
    {"EnterHeldAsTheTitleAppears",
     Screen::TitleWithEnterHeld,
     {{KEY_ENTER}, {KEY_ENTER}, {}, {KEY_ENTER}},
     GameState::Playing,
     {3}},
    {"ROnTheTitle", Screen::Title, {{KEY_R}, {}, {KEY_R}}, GameState::Menu, {}},
    {"EnterWhileRunning", Screen::Running, {{KEY_ENTER}, {}, {KEY_ENTER}}, GameState::Playing, {}},
    {"RWhileRunning", Screen::Running, {{KEY_R}, {}, {KEY_R}}, GameState::Playing, {}},
    {"EnterAgainAfterStarting", Screen::Title, {{KEY_ENTER}, {}, {KEY_ENTER}}, GameState::Playing, {0}},
    {"ROnGameOver", Screen::GameOver, {{}, {KEY_R}}, GameState::Playing, {1}},
    {"EnterOnGameOver", Screen::GameOver, {{KEY_ENTER}, {}, {KEY_ENTER}}, GameState::GameOver, {}},
    {"KeypadEnterOnGameOver", Screen::GameOver, {{KEY_KP_ENTER}}, GameState::GameOver, {}},
    // R held through the hit is not a press: it has to be let go first.
    {"RHeldThroughAHit", Screen::RunningIntoWall, {{KEY_R}, {KEY_R}, {KEY_R}, {}, {KEY_R}}, GameState::Playing, {4}},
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
    // Replaces the Playing state set just above, so the game-over screen still has a started run
    // behind it.
    if (GetParam() == Screen::GameOver) game.state = expected = GameState::GameOver;
    const int before = pt::FrameCount();

    // Escape goes down in the third frame; the two passes before it are the last.
    const std::vector<Frame> frames = Play({{}, {}, {KEY_ESCAPE}, {}, {}, {}});

    // The script goes on for three entries after Escape, so a loop that missed the key would
    // return more than two frames.
    EXPECT_EQ(frames.size(), 2u);
    EXPECT_EQ(pt::FrameCount() - before, 2);
    EXPECT_EQ(game.state, expected);
}

// The names become part of the test names, so they must be unique and free of spaces. There is no
// default case, which lets a compiler warn about an enumerator without a name.
const char *Name(Screen screen)
{
    switch (screen) {
    case Screen::Title: return "Title";
    case Screen::TitleWithEnterHeld: return "TitleWithEnterHeld";
    case Screen::Running: return "Running";
    case Screen::RunningIntoWall: return "RunningIntoWall";
    case Screen::GameOver: return "GameOver";
    }
    return "";
}

void PrintTo(Screen screen, std::ostream *os) { *os << Name(screen); }

std::string ScreenName(const ::testing::TestParamInfo<Screen> &info) { return Name(info.param); }

// The other two screens are left out because EscapeTest has no setup for them and would treat both
// as Running.
INSTANTIATE_TEST_SUITE_P(Screens, EscapeTest, ::testing::Values(Screen::Title, Screen::Running, Screen::GameOver),
                         ScreenName);

TEST_F(GameTest, EscapeHeldFromTheFirstFrameRunsNoPass)
{
    const int before = pt::FrameCount();
    // Enter goes down together with Escape; the state staying at Menu shows that the loop ends
    // before the key can start a run.
    EXPECT_TRUE(Play({{KEY_ESCAPE, KEY_ENTER}, {}}).empty());
    EXPECT_EQ(pt::FrameCount(), before);
    EXPECT_EQ(game.state, GameState::Menu);
}

TEST_F(GameTest, TheStartingPassPlaysTheStartSoundAndMovesNothing)
{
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
    const auto texts = Calls(frames[0], pt::Call::DrawText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "SCORE: 00000");

    // The first update comes with the next pass.
    Play({{}});
    // Play resets the test facility but not the game, so this pass continues the same run and
    // moves it by 0.25.
    EXPECT_FLOAT_EQ(game.distance, 15.0f * frameTime);
}

// Index of the first event about `block` that made or freed it, or -1.
int HeapEventAt(const std::vector<test::HeapEvent> &log, const void *block, bool made)
{
    for (size_t i = 0; i < log.size(); i++)
        if (log[i].block == block && log[i].made == made) return static_cast<int>(i);
    return -1;
}

TEST_F(GameTest, ARestartBuildsTheNewWorldBeforeDroppingTheOld)
{
    StartPlaying();
    // Half a second of running on a cleared track, so the restart replaces a world that has been
    // in use.
    for (int pass = 0; pass < 30; pass++) game.UpdateRun(frameTime);
    game.state = GameState::GameOver;
    // These addresses are only compared with log entries after the restart, never dereferenced,
    // since the objects are gone by then.
    const Crawler *oldCrawler = game.crawler.get();
    const ObstacleField *oldField = game.obstacleField.get();

    test::BeginHeapLog();
    Play({{KEY_R}});
    const std::vector<test::HeapEvent> log = test::EndHeapLog();

    ASSERT_EQ(game.state, GameState::Playing);
    EXPECT_EQ(game.lastMilestone, 0);
    const int crawlerMade = HeapEventAt(log, game.crawler.get(), true);
    const int fieldMade = HeapEventAt(log, game.obstacleField.get(), true);
    const int crawlerFreed = HeapEventAt(log, oldCrawler, false);
    const int fieldFreed = HeapEventAt(log, oldField, false);
    // HeapEventAt gives -1 for a missing event, which would satisfy the comparisons below without
    // proving anything, so all four must be found first.
    ASSERT_GE(crawlerMade, 0);
    ASSERT_GE(fieldMade, 0);
    ASSERT_GE(crawlerFreed, 0);
    ASSERT_GE(fieldFreed, 0);
    EXPECT_LT(crawlerMade, crawlerFreed);
    EXPECT_LT(fieldMade, fieldFreed);
}

// Two fields are built and dropped before the first run, which therefore meets
// the third set of rows of the unseeded sequence; a restart goes on from there.
TEST(GameStartup, TheFirstRunMeetsTheThirdFieldOfTheRandomSequence)
{
    // In C and C++, rand without a seed behaves as if seeded with 1, so this restores the unseeded
    // sequence whatever earlier tests have drawn.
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
    // Construction follows declaration order and each field draws from the shared sequence, so
    // first and second must stay although nothing reads them.
    const ObstacleField first, second, third, fourth;
    EXPECT_TRUE(test::SameRows(firstRun, third.obstacles));
    EXPECT_TRUE(test::SameRows(secondRun, fourth.obstacles));
    // Guards the two checks above: they would mean little if every field had the same rows.
    EXPECT_FALSE(test::SameRows(firstRun, secondRun));
}

TEST(GameStartup, ConstructionOpensAndCreatesNothing)
{
    const Game game;
    EXPECT_EQ(game.state, GameState::Menu);
    EXPECT_FALSE(game.crawler);
    EXPECT_FALSE(game.scene);
    EXPECT_FALSE(game.obstacleField);
    EXPECT_FALSE(IsWindowReady());
    EXPECT_FALSE(IsAudioDeviceReady());
}

}   // namespace
