// Start-up and shutdown: what Init opens and creates, what Shutdown releases
// and what it leaves to the Game's destruction, and a game without its sounds.
#include "game_harness.h"

#include "game/sounds.h"
#include "test_support.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace gametest;

namespace {

TEST(GameLifetime, InitOpensTheWindowAndAudioAndPreparesTheFirstRun)
{
    Game game;
    game.Init();

    EXPECT_TRUE(IsWindowReady());
    EXPECT_EQ(GetScreenWidth(), 1280);
    EXPECT_EQ(GetScreenHeight(), 720);
    EXPECT_TRUE(IsAudioDeviceReady());
    for (const Sound *sound : {&jumpSound, &slideSound, &hitSound, &startSound, &scoreSound})
        EXPECT_TRUE(IsSoundReady(*sound));
    EXPECT_TRUE(game.crawler);
    EXPECT_TRUE(game.scene);
    EXPECT_TRUE(game.obstacleField);
    EXPECT_EQ(game.state, GameState::Menu);
    EXPECT_EQ(game.distance, 0.0f);
    EXPECT_EQ(game.speed, 15.0f);
    EXPECT_EQ(game.score, 0.0f);
    EXPECT_EQ(game.lastMilestone, 0);

    game.Shutdown();
}

// Index of the first line from `from` on that contains every part, or -1.
int Find(const std::vector<std::string> &lines, std::initializer_list<const char *> parts, int from = 0)
{
    for (int i = from; i < static_cast<int>(lines.size()); i++) {
        bool all = true;
        for (const char *part : parts) all &= lines[i].find(part) != std::string::npos;
        if (all) return i;
    }
    return -1;
}

TEST(GameLifetime, InitAndShutdownOpenAndCloseInOrder)
{
    test::StdoutCapture capture;
    {
        Game game;
        game.Init();
        game.Shutdown();
    }
    const std::vector<std::string> log = capture.Lines();

    // Window, audio device, the five sounds in order, then the scene's textures.
    int at = Find(log, {"WINDOW: Opened"});
    ASSERT_GE(at, 0);
    at = Find(log, {"AUDIO: Device opened"}, at);
    ASSERT_GE(at, 0);
    for (const char *file : {"jump.wav", "slide.wav", "hit.wav", "start.wav", "score.wav"}) {
        at = Find(log, {"SOUND:", file, "Loaded"}, at);
        ASSERT_GE(at, 0) << file;
    }
    std::vector<std::string> textureIds;
    for (int i = Find(log, {"Texture loaded", "256x256"}, at); i >= 0;
         i = Find(log, {"Texture loaded", "256x256"}, i + 1)) {
        const size_t open = log[i].find("[ID "), close = log[i].find(']', open);
        textureIds.push_back(log[i].substr(open, close - open + 1));
    }
    ASSERT_EQ(textureIds.size(), 5u);

    // Audio device closed, then the textures released, then the window.
    const int audioClosed = Find(log, {"AUDIO: Device closed"}, at);
    ASSERT_GE(audioClosed, 0);
    const int windowClosed = Find(log, {"WINDOW: Closed"}, audioClosed);
    ASSERT_GE(windowClosed, 0);
    for (const std::string &id : textureIds) {
        const int released = Find(log, {"Unloaded texture", id.c_str()}, audioClosed);
        EXPECT_GE(released, 0) << id;
        EXPECT_LT(released, windowClosed) << id;
    }
}

// The same start and shutdown in a fresh process, with OpenAL Soft's warnings
// written to a file: closing the device reports every source and buffer still
// in it, so the five sounds must be released before it closes.
TEST(GameLifetime, ShutdownLeavesNothingInTheAudioDeviceItCloses)
{
    const std::string log = ::testing::TempDir() + "vorlingo-openal-" + std::to_string(getpid());
    std::remove(log.c_str());
    const test::ChildResult child =
        test::Run({test::SelfPath(), "--gtest_filter=GameLifetime.InitAndShutdownOpenAndCloseInOrder"},
                  {"ALSOFT_LOGLEVEL=2", "ALSOFT_LOGFILE=" + log});
    const bool logged = std::filesystem::exists(log);
    const std::string warnings = test::ReadFile(log);
    std::remove(log.c_str());

    EXPECT_EQ(child.status, 0) << child.output;
    ASSERT_TRUE(logged) << "OpenAL Soft wrote no log";
    EXPECT_EQ(warnings.find("Deleted"), std::string::npos) << warnings;
}

TEST(GameLifetime, ShutdownClosesEverythingButLeavesTheRunsObjectsToDestruction)
{
    Game game;
    game.Init();
    game.StartRun();
    game.Shutdown();

    EXPECT_FALSE(IsAudioDeviceReady());
    EXPECT_FALSE(IsWindowReady());
    EXPECT_FALSE(game.scene);
    EXPECT_TRUE(game.crawler);
    EXPECT_TRUE(game.obstacleField);
}

TEST(GameLifetime, WithoutItsSoundFilesTheGameRunsInSilence)
{
    test::ScratchDir empty;   // no assets/ below the working directory
    Game game;
    game.Init();
    for (const Sound *sound : {&jumpSound, &slideSound, &hitSound, &startSound, &scoreSound})
        EXPECT_FALSE(IsSoundReady(*sound));

    // Start, jump and slide with both heads, then a new hundred and a hit.
    pt::SetFixedFrameTime(frameTime);
    pt::SetKeyScript({{KEY_ENTER}, {}, {KEY_W, KEY_UP}, {KEY_S, KEY_DOWN}, {}});
    game.Run();
    ASSERT_EQ(game.state, GameState::Playing);
    ClearTrack(game);
    game.score = 99.99f;
    PlaceWallOnLeftHead(game, game.distance + 15.0f * frameTime);
    pt::Reset();
    pt::SetFixedFrameTime(frameTime);
    pt::SetKeyScript({{}, {}});
    game.Run();

    EXPECT_EQ(game.state, GameState::GameOver);
    EXPECT_EQ(game.lastMilestone, 1);
    game.Shutdown();
}

}   // namespace
