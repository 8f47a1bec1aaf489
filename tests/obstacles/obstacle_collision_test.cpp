// The run-ending test: both heads' boxes, shifted by the distance, against
// every obstacle; touching counts, a Pit only while the head is at rest height.
#include "crawler/crawler.h"

#include "obstacles/obstacle_field.h"

#include "obstacle_rows.h"
#include "platform_test.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using test::EmptyField;

// Builds obstacles from a centre and a full size, so half the size lies on either side: a wall at
// x 5 spans x 3.5 to 6.5 and y 0 to 6. The tests put these into an empty field, place the heads by
// hand and compare the answer of CheckCollision at a chosen distance.
Obstacle Wall(float x, float z, float width = 3.0f) { return {ObstacleKind::Wall, {x, 3.0f, z}, {width, 6.0f, 2.0f}}; }
Obstacle LowBarrier(float x, float z) { return {ObstacleKind::LowBarrier, {x, 0.75f, z}, {9.9f, 1.5f, 2.0f}}; }
Obstacle Pit(float x, float z) { return {ObstacleKind::Pit, {x, 0.0f, z}, {4.0f, 0.1f, 4.0f}}; }
Obstacle CenterPit(float z) { return {ObstacleKind::CenterPit, {0.0f, 0.0f, z}, {7.0f, 0.1f, 8.0f}}; }
// The bar spans y 1.6 to 5.6, which leaves a gap below it that a head fits through only while
// sliding at rest height.
Obstacle Bar(float x, float z) { return {ObstacleKind::OverheadBar, {x, 3.6f, z}, {9.9f, 4.0f, 2.0f}}; }

TEST(CheckCollision, HeadAgainstEachKind)
{
    struct Case {
        const char *name;
        Obstacle obstacle;
        float headX, headY;
        bool sliding;
        float distance;
        bool hit;
    };
    // Many cases sit in pairs around a limit and so pin down the head's box, which reaches 1
    // sideways, 1 down and 1 along z. Wall(6.5) has its face at x 5: a head at 4 touches it, one
    // at 3.99 does not. The wall's top at 6 is touched from y 7 and missed from 7.01. Sliding
    // brings the box's top below the bar's 1.6 from y 1, but not from y 1.2.
    const Case cases[] = {
        {"wall ahead", Wall(5, 100), 5, 1, false, 100, true},
        {"wall steered around", Wall(7, 100), 4, 1, false, 100, false},
        {"wall face on the head box face", Wall(6.5f, 100), 4, 1, false, 100, true},
        {"wall a hair beyond the face", Wall(6.5f, 100), 3.99f, 1, false, 100, false},
        {"wall above a jumping head", Wall(5, 100), 5, 7.0f, false, 100, true},
        {"wall under a head high above it", Wall(5, 100), 5, 7.01f, false, 100, false},
        {"low barrier, on the ground", LowBarrier(5.05f, 100), 5, 1, false, 100, true},
        {"low barrier, sliding", LowBarrier(5.05f, 100), 5, 1, true, 100, true},
        {"low barrier, box bottom on its top", LowBarrier(5.05f, 100), 5, 2.5f, false, 100, true},
        {"low barrier, jumped", LowBarrier(5.05f, 100), 5, 2.51f, false, 100, false},
        {"pit, head at rest", Pit(5, 100), 5, 1.0f, false, 100, true},
        {"pit, sliding at rest", Pit(5, 100), 5, 1.0f, true, 100, true},
        {"pit, just off the ground", Pit(5, 100), 5, 1.03f, false, 100, false},
        {"pit, well up", Pit(5, 100), 5, 3.0f, false, 100, false},
        {"pit steered around", Pit(5, 100), 8.01f, 1.0f, false, 100, false},
        {"pit edge on the head box edge", Pit(5, 100), 8.0f, 1.0f, false, 100, true},
        {"centre pit, head at rest", CenterPit(100), 2, 1.0f, false, 100, true},
        {"centre pit, just off the ground", CenterPit(100), 2, 1.03f, false, 100, true},
        {"centre pit, box bottom on its top", CenterPit(100), 2, 1.05f, false, 100, true},
        {"centre pit, cleared", CenterPit(100), 2, 1.06f, false, 100, false},
        {"centre pit steered around", CenterPit(100), 4.6f, 1.0f, false, 100, false},
        {"overhead bar, standing", Bar(5.05f, 100), 5, 1, false, 100, true},
        {"overhead bar, sliding under", Bar(5.05f, 100), 5, 1, true, 100, false},
        {"overhead bar, sliding in the air", Bar(5.05f, 100), 5, 1.2f, true, 100, true},
        {"z overlap after the shift", Wall(5, 100.5f), 5, 1, false, 100, true},
        {"z apart after the shift", Wall(5, 103), 5, 1, false, 100, false},
        {"z touching after the shift", Wall(5, 102), 5, 1, false, 100, true},
        {"the same wall seen at distance 0", Wall(5, 100.5f), 5, 1, false, 0, false},
    };
    for (const Case &c : cases) {
        // Each case for the left head in the left lane and, mirrored, for the
        // right head in the right lane.
        for (bool left : {true, false}) {
            Crawler crawler;
            Head &head = left ? crawler.leftHead : crawler.rightHead;
            // The head's z stays 0 because CheckCollision adds the distance itself; the last case
            // has a wall at 100.5 that is missed at distance 0.
            head.position = {left ? c.headX : -c.headX, c.headY, 0};
            head.isSliding = c.sliding;
            // The other head waits far from anything.
            Head &other = left ? crawler.rightHead : crawler.leftHead;
            other.position.z = 0;
            // At this height its box is far above the highest obstacle top, 6, so a hit can only
            // come from the head under test.
            other.position.y = 40;

            EmptyField field;
            Obstacle o = c.obstacle;
            // The obstacle is mirrored together with the head, so the expected answer holds for
            // both sides. A centre pit at x 0 stays where it is.
            if (!left) o.position.x = -o.position.x;
            field.obstacles.push_back(o);
            EXPECT_EQ(crawler.CheckCollision(field, c.distance), c.hit) << c.name << (left ? ", left" : ", right");
        }
    }
}

TEST(CheckCollision, PitAndCenterPitDifferForAHeadBetween1And105)
{
    // These heights put the box bottom at 0.001 to 0.049, still under the pits' top at 0.05. The
    // boxes overlap in both fields, yet the Pit must not count, since the head has left its rest
    // height.
    for (float y : {1.001f, 1.02f, 1.04f, 1.049f}) {
        Crawler crawler;
        crawler.leftHead.position = {2, y, 0};
        crawler.rightHead.position.y = 40;
        EmptyField pit, centre;
        pit.obstacles.push_back(Pit(2, 30));
        // It takes the Pit's place and size instead of the usual 7 by 8, so that only the kind can
        // make the answers differ.
        centre.obstacles.push_back({ObstacleKind::CenterPit, {2, 0, 30}, {4.0f, 0.1f, 4.0f}});
        EXPECT_FALSE(crawler.CheckCollision(pit, 30)) << y;
        EXPECT_TRUE(crawler.CheckCollision(centre, 30)) << y;
    }
}

TEST(CheckCollision, AnyObstacleOfTheListAndEitherHeadEndsTheRun)
{
    Crawler crawler;
    EmptyField field;
    // The walls cover 6.5 to 9.5 on either side, clear of the heads' starting places. The only hit
    // is the last entry, against the right head, so a check that stopped at the first miss or at
    // the left head would fail.
    field.obstacles = {Wall(8, 60), Wall(-8, 60), Bar(-5.05f, 61)};
    EXPECT_TRUE(crawler.CheckCollision(field, 60));
    // Sliding removes that one hit, which also shows that the walls and the left head had no part
    // in it.
    crawler.rightHead.isSliding = true;
    EXPECT_FALSE(crawler.CheckCollision(field, 60));
}

TEST(CheckCollision, EmptyFieldNeverCollides)
{
    Crawler crawler;
    const EmptyField field;
    for (float d : {0.0f, 20.0f, 1e6f}) EXPECT_FALSE(crawler.CheckCollision(field, d));
}

TEST(CheckCollision, TheBodyChainNeverCollides)
{
    // Heads drawn together, the chain hanging into a pit between them; then a
    // thin wall whose footprint the chain crosses.
    pt::Reset();
    EmptyField field;
    // The pit spans x -0.5 to 0.5 and z 46 to 54, around the distance of 50 used throughout.
    field.obstacles.push_back({ObstacleKind::Pit, {0, 0, 50}, {1.0f, 0.1f, 8.0f}});
    Crawler crawler;
    pt::SetKeysDown({KEY_D, KEY_LEFT});
    for (int i = 0; i < 120; i++) crawler.Update(1.0f / 60.0f, 50, field);
    pt::Reset();
    // Starting above zero means only a chain point that really sank below the ground can satisfy
    // the assertion. Without that sag the final check would say nothing about the pit.
    float lowest = 1;
    for (const Vector3 &p : crawler.points) lowest = std::min(lowest, p.y);
    ASSERT_LT(lowest, 0.0f);
    // Move the heads apart sideways, leaving the chain where it hangs.
    crawler.leftHead.position.x = 3;
    crawler.rightHead.position.x = -3;
    field.obstacles.push_back(Wall(0, 50, 0.5f));
    // Some point must lie within the wall's width and below its top, or the last expectation would
    // pass without testing anything.
    ASSERT_TRUE(std::any_of(crawler.points.begin(), crawler.points.end(),
                            [](const Vector3 &p) { return p.x > -0.25f && p.x < 0.25f && p.y < 6.0f; }));
    EXPECT_FALSE(crawler.CheckCollision(field, 50));
}

}   // namespace
