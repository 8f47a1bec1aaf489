// The body chain between the heads: construction, settling, stretching,
// sagging into pits, and its guarantees (flat in z, pinned ends, no allocation).
#include "crawler/crawler.h"

#include "obstacles/obstacle_field.h"

#include "obstacle_rows.h"
#include "platform_test.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

float LinkLength(const Crawler &c, int j)
{
    const Vector3 a = c.points[j], b = c.points[j + 1];
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

void ExpectPinnedAndFlat(const Crawler &c)
{
    ASSERT_EQ(c.points.size(), 10u);
    ASSERT_EQ(c.previousPoints.size(), 10u);
    EXPECT_EQ(c.points[0].x, c.leftHead.position.x);
    EXPECT_EQ(c.points[0].y, c.leftHead.position.y);
    EXPECT_EQ(c.points[9].x, c.rightHead.position.x);
    EXPECT_EQ(c.points[9].y, c.rightHead.position.y);
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(c.points[i].z, 0.0f) << i;
        EXPECT_EQ(c.previousPoints[i].z, 0.0f) << i;
    }
}

// Each test controls the obstacles itself: a field with its rows removed and
// its spawning out of reach.
class ChainTest : public testing::Test {
protected:
    void SetUp() override
    {
        pt::Reset();
        test::ClearField(field);
    }
    void TearDown() override { pt::Reset(); }

    void Run(Crawler &c, int updates, float distance, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < updates; i++) c.Update(dt, distance, field);
    }

    ObstacleField field;
};

TEST_F(ChainTest, ConstructionLaysThePointsEvenlyBetweenTheHeads)
{
    Crawler c;
    ASSERT_EQ(c.points.size(), 10u);
    for (int i = 0; i < 10; i++) {
        EXPECT_FLOAT_EQ(c.points[i].x, 2.0f - 4.0f * i / 9.0f) << i;
        EXPECT_EQ(c.points[i].y, 1.0f) << i;
        EXPECT_EQ(c.points[i].z, 0.0f) << i;
        EXPECT_EQ(c.previousPoints[i].x, c.points[i].x) << i;
        EXPECT_EQ(c.previousPoints[i].y, c.points[i].y) << i;
        EXPECT_EQ(c.previousPoints[i].z, c.points[i].z) << i;
    }
    for (const Head *h : {&c.leftHead, &c.rightHead}) {
        EXPECT_EQ(h->radius, 1.0f);
        EXPECT_EQ(h->verticalSpeed, 0.0f);
        EXPECT_FALSE(h->isJumping);
        EXPECT_FALSE(h->isSliding);
    }
    EXPECT_EQ(c.leftHead.position.x, 2.0f);
    EXPECT_EQ(c.rightHead.position.x, -2.0f);
}

TEST_F(ChainTest, FirstUpdateWithoutTimeOnlySpreadsTheChainSideways)
{
    // The links start at 4/9, short of 0.5: a still update pushes the inner
    // points apart along x, keeps their order and leaves them at y 1.
    Crawler c;
    c.Update(0.0f, 0.0f, field);
    ExpectPinnedAndFlat(c);
    EXPECT_GT(c.points[1].x, 14.0f / 9.0f);
    for (int i = 1; i < 9; i++) {
        EXPECT_EQ(c.points[i].y, 1.0f) << i;
        EXPECT_LT(c.points[i].x, c.points[i - 1].x) << i;
    }
    // Relaxation only: the Verlet history still holds the constructed positions.
    for (int i = 1; i < 9; i++) EXPECT_FLOAT_EQ(c.previousPoints[i].x, 2.0f - 4.0f * i / 9.0f) << i;
}

TEST_F(ChainTest, SettlesOnTheGroundWithinASecond)
{
    Crawler c;
    Run(c, 60, 0.0f);
    ExpectPinnedAndFlat(c);
    for (int i = 2; i <= 7; i++) EXPECT_NEAR(c.points[i].y, 0.5f, 1e-3f) << i;
    for (int i : {1, 8}) {
        EXPECT_GT(c.points[i].y, 0.5f) << i;
        EXPECT_LT(c.points[i].y, 1.0f) << i;
    }
    for (int j = 0; j < 9; j++) EXPECT_NEAR(LinkLength(c, j), 0.5f, 1e-3f) << "link " << j;
    // Nothing below the ground outside pits.
    for (int i = 1; i < 9; i++) EXPECT_GE(c.points[i].y, 0.5f) << i;
}

TEST_F(ChainTest, HeadsAtTheOuterBoundsStretchEveryLinkTheLeftOneMost)
{
    Crawler c;
    pt::SetKeysDown({KEY_A, KEY_RIGHT});
    Run(c, 180, 0.0f);
    ASSERT_EQ(c.leftHead.position.x, 10.0f);
    ASSERT_EQ(c.rightHead.position.x, -10.0f);
    ExpectPinnedAndFlat(c);
    for (int j = 0; j < 9; j++) EXPECT_GT(LinkLength(c, j), 0.6f) << "link " << j;
    for (int j = 1; j < 9; j++) EXPECT_GT(LinkLength(c, 0), LinkLength(c, j)) << "link " << j;
}

TEST_F(ChainTest, SagsIntoAPitAndSnapsBackOncePastIt)
{
    // Heads drawn together leave the chain slack enough to hang well down.
    // The pit covers x -0.5 to 0.5 at z 96 to 104.
    field.obstacles.push_back({ObstacleKind::Pit, {0.0f, 0.0f, 100.0f}, {1.0f, 0.1f, 8.0f}});
    // A second pit further on answers only for x 0 to 3.
    field.obstacles.push_back({ObstacleKind::Pit, {1.5f, 0.0f, 110.0f}, {3.0f, 0.1f, 8.0f}});
    Crawler c;
    pt::SetKeysDown({KEY_D, KEY_LEFT});
    Run(c, 60, 0.0f);
    for (int i = 1; i < 9; i++) ASSERT_GE(c.points[i].y, 0.5f) << i;

    Run(c, 60, 100.0f);
    ExpectPinnedAndFlat(c);
    float lowest = 1.0f;
    for (int i = 1; i < 9; i++) {
        lowest = std::min(lowest, c.points[i].y);
        if (c.points[i].y < 0.5f) {
            EXPECT_LE(std::fabs(c.points[i].x), 0.5f) << "point " << i << " sank outside the pit";
        }
    }
    EXPECT_LT(lowest, -0.5f);

    // Past the first pit's far edge: one update lifts every low point, except
    // where the second pit answers for it.
    c.Update(1.0f / 60.0f, 106.0f, field);
    ExpectPinnedAndFlat(c);
    int stillLow = 0;
    for (int i = 1; i < 9; i++) {
        if (c.points[i].x < 0.0f) {
            EXPECT_GE(c.points[i].y, 0.5f) << i;
        }
        stillLow += c.points[i].y < 0.5f;
    }
    EXPECT_GT(stillLow, 0);

    c.Update(1.0f / 60.0f, 120.0f, field);
    for (int i = 1; i < 9; i++) EXPECT_GE(c.points[i].y, 0.5f) << i;
}

TEST_F(ChainTest, PitQueryUsesTheDistanceAsTheWorldZ)
{
    // The same pit lies under the chain at distance 50 and far ahead of it at
    // distance 0: only the first lets the chain sink.
    field.obstacles.push_back({ObstacleKind::CenterPit, {0.0f, 0.0f, 50.0f}, {7.0f, 0.1f, 8.0f}});
    pt::SetKeysDown({KEY_D, KEY_LEFT});
    Crawler here, elsewhere;
    Run(here, 60, 50.0f);
    Run(elsewhere, 60, 0.0f);
    float lowestHere = 1.0f, lowestElsewhere = 1.0f;
    for (int i = 1; i < 9; i++) {
        lowestHere = std::min(lowestHere, here.points[i].y);
        lowestElsewhere = std::min(lowestElsewhere, elsewhere.points[i].y);
    }
    EXPECT_LT(lowestHere, 0.0f);
    EXPECT_EQ(lowestElsewhere, 0.5f);
}

// The chain and both heads rise together in mid-jump, every link at its rest
// length, so the links have nothing to correct and one update shows the damped
// Verlet step alone: y + 0.98 (y - previous y) + g dt^2 / 2. The implied speeds
// are chosen so the inner points end level with the heads.
TEST_F(ChainTest, OneVerletStepDampsTheImpliedSpeedAndAddsHalfGDtSquared)
{
    struct Case {
        const char *name;
        float dt;
    };
    const Case cases[] = {{"an eighth of a second", 0.125f}, {"a quarter of a second", 0.25f}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Crawler c;
        for (Head *head : {&c.leftHead, &c.rightHead}) {
            head->position.y = 1.0f;
            head->verticalSpeed = c.jumpSpeed;
            head->isJumping = true;
        }
        c.leftHead.position.x = 2.75f;
        c.rightHead.position.x = -1.75f;
        const float headRise = (c.jumpSpeed + c.gravity * k.dt) * k.dt;   // 1.25 in both cases
        const float fall = 0.5f * c.gravity * k.dt * k.dt;
        const float impliedRise = (headRise - fall) / 0.98f;
        for (int i = 1; i < 9; i++) {
            c.points[i] = {2.75f - 0.5f * i, 1.0f, 0.0f};
            c.previousPoints[i] = {c.points[i].x, 1.0f - impliedRise, 0.0f};
        }

        c.Update(k.dt, 0.0f, field);

        ASSERT_FLOAT_EQ(c.leftHead.position.y, 2.25f);
        ASSERT_FLOAT_EQ(c.rightHead.position.y, 2.25f);
        for (int i = 1; i < 9; i++) {
            EXPECT_NEAR(c.points[i].y, 2.25f, 1e-4f) << i;
            EXPECT_NEAR(c.points[i].x, 2.75f - 0.5f * i, 1e-4f) << i;
            EXPECT_EQ(c.previousPoints[i].y, 1.0f) << i;
        }
    }
}

TEST_F(ChainTest, AJumpLiftsItsEndOfTheChainAtOnce)
{
    Crawler c;
    Run(c, 30, 0.0f);
    pt::SetKeysDown({KEY_W});
    c.Update(0.1f, 0.0f, field);
    EXPECT_NEAR(c.leftHead.position.y, 2.1f, 1e-5f);
    ExpectPinnedAndFlat(c);
    EXPECT_EQ(c.rightHead.position.y, 1.0f);
}

TEST_F(ChainTest, CoincidingPointsNeverProduceNaN)
{
    struct Case {
        const char *name;
        int from, to;
    };
    // Points from..to (inclusive) are all put where point `from` is.
    const Case cases[] = {
        {"two neighbours", 4, 5},
        {"first inner point on the left head", 0, 1},
        {"last inner point on the right head", 8, 9},
        {"every inner point at one spot", 1, 8},
        {"the whole chain at the left head", 0, 8},
    };
    for (const Case &k : cases) {
        Crawler c;
        const Vector3 spot = k.from == 0 ? c.leftHead.position : c.points[k.from];
        for (int i = k.from; i <= k.to; i++) c.points[i] = c.previousPoints[i] = spot;
        for (float dt : {0.0f, 1.0f / 60.0f}) {
            c.Update(dt, 0.0f, field);
            for (int i = 0; i < 10; i++) {
                EXPECT_TRUE(std::isfinite(c.points[i].x)) << k.name << " point " << i;
                EXPECT_TRUE(std::isfinite(c.points[i].y)) << k.name << " point " << i;
                EXPECT_EQ(c.points[i].z, 0.0f) << k.name << " point " << i;
            }
        }
        // Later updates pull the chain back into shape.
        Run(c, 120, 0.0f);
        for (int j = 0; j < 9; j++) EXPECT_NEAR(LinkLength(c, j), 0.5f, 0.05f) << k.name << " link " << j;
    }
}

TEST_F(ChainTest, UpdatesAllocateNothing)
{
    field.obstacles.push_back({ObstacleKind::CenterPit, {0.0f, 0.0f, 10.0f}, {7.0f, 0.1f, 8.0f}});
    Crawler c;
    pt::SetKeysDown({KEY_A, KEY_S, KEY_UP, KEY_RIGHT});
    const std::size_t before = test::AllocationCount();
    for (int i = 0; i < 600; i++) c.Update(1.0f / 60.0f, i * 0.25f, field);
    EXPECT_EQ(test::AllocationCount(), before);
    ExpectPinnedAndFlat(c);
}

}   // namespace
