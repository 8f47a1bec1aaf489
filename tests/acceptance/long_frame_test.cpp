// A running pass that lasts seconds (the window was dragged, the machine
// stalled): the game takes the whole frame time in one step, with no limit,
// and must come out of it with finite numbers, heads in their lanes and no
// more than one new row, then run on.
#include "crawler/crawler.h"
#include "game/game.h"
#include "obstacles/obstacle_field.h"
#include "platform_test.h"
#include "scene/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr float frameTime = 1.0f / 60.0f;
constexpr float longFrame = 5.0f;
constexpr int startPass = 1;   // Enter
constexpr int longPass = 6;   // the fifth running update
constexpr int passesAfter = 30;   // back at 1/60 s

struct LongFrameCase {
    const char *name;
    std::vector<int> pressedAtStart;   // in the first running update
    std::vector<int> heldInLongPass;
};

void PrintTo(const LongFrameCase &c, std::ostream *os) { *os << c.name; }

const LongFrameCase longFrameCases[] = {
    {"NoKeys", {}, {}},
    {"BothHeadsInMidJump", {KEY_W, KEY_UP}, {}},
    {"BothHeadsSliding", {KEY_S, KEY_DOWN}, {KEY_S, KEY_DOWN}},
    // Fifty units of sideways travel in one step, into each lane's limits.
    {"SteeringOutward", {}, {KEY_A, KEY_RIGHT}},
    {"SteeringInward", {}, {KEY_D, KEY_LEFT}},
};

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Every number a pass leaves in the game and its world, finite or not.
std::vector<std::string> NonFinite(const Game &game)
{
    std::vector<std::string> found;
    auto check = [&found](bool ok, const std::string &what) {
        if (!ok) found.push_back(what);
    };
    check(std::isfinite(game.distance), "distance");
    check(std::isfinite(game.score), "score");
    check(std::isfinite(game.speed), "speed");
    const Crawler &c = *game.crawler;
    for (const Head *head : {&c.leftHead, &c.rightHead}) {
        const std::string name = head == &c.leftHead ? "left head" : "right head";
        check(Finite(head->position), name + " position");
        check(std::isfinite(head->verticalSpeed), name + " vertical speed");
    }
    for (size_t i = 0; i < c.points.size(); i++) {
        check(Finite(c.points[i]), "chain point " + std::to_string(i));
        check(Finite(c.previousPoints[i]), "previous chain point " + std::to_string(i));
    }
    for (const Obstacle &o : game.obstacleField->obstacles) check(Finite(o.position), "an obstacle");
    check(std::isfinite(game.obstacleField->nextSpawnZ), "next spawn z");
    check(Finite(game.scene->camera.position) && Finite(game.scene->camera.target), "camera");
    return found;
}

class LongFrame : public ::testing::TestWithParam<LongFrameCase> {};

TEST_P(LongFrame, OnePassOfSecondsLeavesAPlayableWorld)
{
    const LongFrameCase &c = GetParam();
    float nextSpawnBefore = 0, nextSpawnAfter = 0, spacing = 0, distanceBefore = 0, distanceAfter = 0;
    std::vector<Obstacle> before;
    size_t newObstacles = 0;
    Vector3 left{}, right{};
    std::vector<std::string> nonFinite;
    int lastPass = -1;

    Game game;
    pt::SetFixedFrameTime(frameTime);
    pt::SetKeyDriver([&](int pass, std::vector<int> &keys) {
        if (pass == 0) return true;
        if (pass > longPass + passesAfter) return false;
        if (pass == startPass) keys = {KEY_ENTER};
        if (pass == startPass + 1) keys = c.pressedAtStart;
        if (pass > startPass + 1 && pass < longPass) {
            for (int key : c.pressedAtStart)
                if (key == KEY_S || key == KEY_DOWN) keys.push_back(key);
        }
        if (pass == longPass) keys = c.heldInLongPass;
        pt::SetFixedFrameTime(pass == longPass ? longFrame : frameTime);
        return true;
    });
    pt::SetFrameHook([&](int frame) {
        lastPass = frame;
        for (const std::string &what : NonFinite(game))
            nonFinite.push_back("pass " + std::to_string(frame) + ": " + what);
        if (frame == longPass - 1) {
            nextSpawnBefore = game.obstacleField->nextSpawnZ;
            spacing = game.obstacleField->spawnSpacing;
            before = game.obstacleField->obstacles;
            distanceBefore = game.distance;
        }
        if (frame == longPass) {
            for (const Obstacle &o : game.obstacleField->obstacles)
                newObstacles += std::none_of(before.begin(), before.end(), [&o](const Obstacle &b) {
                    return b.kind == o.kind && b.position.x == o.position.x && b.position.z == o.position.z;
                });
            left = game.crawler->leftHead.position;
            right = game.crawler->rightHead.position;
            distanceAfter = game.distance;
            nextSpawnAfter = game.obstacleField->nextSpawnZ;
        }
    });

    EXPECT_EQ(PlayGame(game), 0);
    pt::Reset();

    EXPECT_EQ(lastPass, longPass + passesAfter) << "the game stopped drawing";
    EXPECT_TRUE(nonFinite.empty()) << ::testing::PrintToString(nonFinite);
    // The whole five seconds went into one step, at about 15 units a second.
    EXPECT_NEAR(distanceAfter - distanceBefore, 15.0f * longFrame, 1.0f);
    // One row at most: one or two new records, the next row's place one spacing on.
    EXPECT_FALSE(before.empty());
    EXPECT_LE(newObstacles, 2u);
    EXPECT_LE(nextSpawnAfter - nextSpawnBefore, spacing);
    EXPECT_GE(left.x, 0.1f);
    EXPECT_LE(left.x, 10.0f);
    EXPECT_GE(right.x, -10.0f);
    EXPECT_LE(right.x, -0.1f);
    EXPECT_GE(left.y, 1.0f);
    EXPECT_GE(right.y, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, LongFrame, ::testing::ValuesIn(longFrameCases),
                         [](const auto &info) { return std::string(info.param.name); });

}   // namespace
