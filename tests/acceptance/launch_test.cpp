// Fresh launches of the program: the first run after launch is the same on
// every launch, and a machine without an audio device still plays it.
#include "entry_point.h"

#include "platform_test.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr float frameTime = 1.0f / 60.0f;
constexpr int passLimit = 60 * 120;
const char *const outcomePrefix = "first run outcome: ";

// Title screen for one pass, Enter, then no keys until a head hits a row and
// one pass more on the game-over screen. Prints the outcome for the launching test.
TEST(Launch, FirstRunWithNoKeysEndsOnAHit)
{
    int startPass = -1, hitPass = -1, hits = 0;
    pt::SetFixedFrameTime(frameTime);
    pt::SetKeyDriver([&](int pass, std::vector<int> &keys) {
        const Game *game = accept::liveGame;
        if (pass == 0) return true;
        if (!game || pass > passLimit || hitPass >= 0) return false;
        if (pass == 1) keys.push_back(KEY_ENTER);
        return true;
    });
    float score = 0, distance = 0;
    pt::SetFrameHook([&](int frame) {
        const Game &game = *accept::liveGame;
        for (const pt::Event &e : pt::EndTrace())
            hits += e.call == pt::Call::PlaySound && e.text == "assets/sounds/hit.wav";
        pt::BeginTrace();
        if (game.state == GameState::Playing && startPass < 0) startPass = frame;
        if (game.state == GameState::GameOver && hitPass < 0) hitPass = frame;
        score = game.score;
        distance = game.distance;
    });
    pt::BeginTrace();

    EXPECT_EQ(accept::RunProgram(), 0);
    pt::EndTrace();
    pt::Reset();

    EXPECT_EQ(startPass, 1);
    ASSERT_GT(hitPass, startPass) << "no hit within " << passLimit << " passes";
    EXPECT_EQ(hits, 1);
    EXPECT_NEAR(score, distance * 0.1f, distance * 1e-5f);
    std::printf("%s%d passes, score %.9g, distance %.9g\n", outcomePrefix, hitPass - startPass, score, distance);
}

TEST(Launch, EveryLaunchEndsTheFirstRunAlike)
{
    std::vector<std::string> outcomes;
    for (int launch = 0; launch < 2; launch++) {
        const accept::Launch run = accept::Relaunch("Launch.FirstRunWithNoKeysEndsOnAHit");
        EXPECT_EQ(run.status, 0) << run.output;
        outcomes.push_back(accept::LineAfter(run.output, outcomePrefix));
        ASSERT_FALSE(outcomes.back().empty()) << "launch " << launch << " reported nothing\n" << run.output;
    }
    EXPECT_EQ(outcomes[0], outcomes[1]);
    std::printf("both launches: %s\n", outcomes[0].c_str());
}

// OpenAL Soft offers only the backends ALSOFT_DRIVERS names; one that does not
// exist leaves it none, so the device cannot be opened.
TEST(Launch, WithoutAnAudioDeviceTheFirstRunPlaysTheSame)
{
    const accept::Launch silent =
        accept::Relaunch("Launch.FirstRunWithNoKeysEndsOnAHit", {"ALSOFT_DRIVERS=no-such-backend"});
    const accept::Launch heard = accept::Relaunch("Launch.FirstRunWithNoKeysEndsOnAHit");

    EXPECT_EQ(silent.status, 0) << silent.output;
    EXPECT_NE(silent.output.find("WARNING: AUDIO: No audio device could be opened"), std::string::npos)
        << silent.output;
    EXPECT_EQ(heard.output.find("WARNING: AUDIO"), std::string::npos) << heard.output;
    const std::string outcome = accept::LineAfter(silent.output, outcomePrefix);
    EXPECT_FALSE(outcome.empty()) << silent.output;
    EXPECT_EQ(outcome, accept::LineAfter(heard.output, outcomePrefix));
}

}  // namespace
