// The first run after launch, through the real loop: the title screen for one
// pass, Enter, then no keys at a fixed 1/60 s per pass until a head hits a row.
// rand() is never seeded, so every launch meets the same rows and ends alike.
#include "crawler/crawler.h"
#include "game/game.h"
#include "obstacle_rows.h"
#include "platform_test.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr float frameTime = 1.0f / 60.0f;
constexpr int passLimit = 60 * 120;

// Worked out once from the game and written down: how a run advances, which
// rows it meets and at which distance it tests them all show in these.
constexpr int endingPass = 60;   // running passes, the one of the hit included
constexpr ObstacleKind endingKind = ObstacleKind::CenterPit;   // the first row
constexpr float endingX = 0.0f;
constexpr float endingZ = 20.0f;
constexpr float finalScore = 1.52458334f;

struct Outcome {
    int startPass = -1, hitPass = -1;
    std::vector<std::string> sounds;   // played from the start of the run to its end
    std::vector<Obstacle> touched;   // at the hit, each obstacle a head's box touches
    float score = 0, distance = 0;
};

TEST(FirstRun, EndsOnThePinnedRowWithThePinnedScore)
{
    Game game;
    Outcome outcome;
    pt::SetFixedFrameTime(frameTime);
    pt::SetKeyDriver([&](int pass, std::vector<int> &keys) {
        if (pass > passLimit || outcome.hitPass >= 0) return false;
        if (pass == 1) keys.push_back(KEY_ENTER);
        return true;
    });
    pt::SetFrameHook([&](int frame) {
        for (const pt::Event &e : pt::EndTrace())
            if (e.call == pt::Call::PlaySound) outcome.sounds.push_back(e.text);
        pt::BeginTrace();
        if (game.state == GameState::Playing && outcome.startPass < 0) outcome.startPass = frame;
        if (game.state != GameState::GameOver || outcome.hitPass >= 0) return;
        outcome.hitPass = frame;
        outcome.score = game.score;
        outcome.distance = game.distance;
        for (const Obstacle &o : game.obstacleField->obstacles) {
            test::EmptyField alone;
            alone.obstacles.push_back(o);
            if (game.crawler->CheckCollision(alone, game.distance)) outcome.touched.push_back(o);
        }
    });
    pt::BeginTrace();

    EXPECT_EQ(PlayGame(game), 0);
    pt::EndTrace();
    pt::Reset();

    std::printf("first run: %d running passes, score %.9g, distance %.9g\n", outcome.hitPass - outcome.startPass,
                outcome.score, outcome.distance);
    for (const Obstacle &o : outcome.touched)
        std::printf("ends on kind %d at x %.9g, z %.9g\n", static_cast<int>(o.kind), o.position.x, o.position.z);

    EXPECT_EQ(outcome.startPass, 1) << "Enter on the second pass starts the run in that pass";
    ASSERT_GT(outcome.hitPass, outcome.startPass) << "no hit within " << passLimit << " passes";
    EXPECT_EQ(outcome.hitPass - outcome.startPass, endingPass);
    ASSERT_EQ(outcome.touched.size(), 1u);
    EXPECT_EQ(outcome.touched[0].kind, endingKind);
    EXPECT_EQ(outcome.touched[0].position.x, endingX);
    EXPECT_EQ(outcome.touched[0].position.z, endingZ);
    EXPECT_NEAR(outcome.score, finalScore, 1e-3f);
    EXPECT_NEAR(outcome.score, outcome.distance * 0.1f, outcome.distance * 1e-5f);
    EXPECT_EQ(outcome.sounds, (std::vector<std::string>{"assets/sounds/start.wav", "assets/sounds/hit.wav"}));
}

// OpenAL Soft offers only the backends ALSOFT_DRIVERS names; one that does not
// exist leaves it none, so the device cannot be opened.
TEST(FirstRun, WithoutAnAudioDeviceItEndsTheSame)
{
    const test::ChildResult silent =
        test::Run({test::SelfPath(), "--gtest_filter=FirstRun.EndsOnThePinnedRowWithThePinnedScore"},
                  {"ALSOFT_DRIVERS=no-such-backend"});
    EXPECT_EQ(silent.status, 0) << silent.output;
    EXPECT_NE(silent.output.find("WARNING: AUDIO: No audio device could be opened"), std::string::npos)
        << silent.output;
}

}   // namespace
