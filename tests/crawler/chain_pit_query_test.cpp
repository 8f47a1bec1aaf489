// The chain's pit queries, counted and answered by a field of this program's
// own: ObstacleField is defined here instead of taken from the game, which
// works because the chain needs nothing of the field but IsOverPit.
#include "crawler/crawler.h"

#include "obstacles/obstacle_field.h"

#include "platform_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

struct Query {
    float x, z;
};
std::vector<Query> queries;
bool overPit = true;

}  // namespace

ObstacleField::ObstacleField() { queries.reserve(100000); }

bool ObstacleField::IsOverPit(float x, float z) const
{
    queries.push_back({x, z});
    return overPit;
}

namespace {

class PitQueryTest : public testing::Test {
protected:
    void SetUp() override
    {
        pt::Reset();
        queries.clear();
        overPit = true;
    }
    void TearDown() override { pt::Reset(); }

    ObstacleField field;
};

TEST_F(PitQueryTest, EveryLowInnerPointIsAskedOncePerPassAtTheDistance)
{
    // The freshly built chain, lowered by 4 with the ground lowered further
    // still: the heads hang in the air without falling (dt 0), the links are
    // as built, and every inner point is below half the ground height, so each
    // pass asks about all eight and the queries show the chain pass by pass.
    Crawler c;
    c.groundHeight = -4.0f;
    c.leftHead.position.y = c.rightHead.position.y = -3.0f;
    for (int i = 0; i < 10; i++) c.points[i].y = c.previousPoints[i].y = -3.0f;

    c.Update(0.0f, 42.5f, field);
    ASSERT_EQ(queries.size(), 80u);
    for (const Query &q : queries) EXPECT_EQ(q.z, 42.5f);

    // First pass, point 1: link 0 pushes it from 14/9 to about 1.5278; link 1
    // (then 0.4167 long, w = -0.1) pushes it a further 0.0417 away from point 2.
    EXPECT_NEAR(queries[0].x, 1.5278f + 0.1f * (1.5278f - 10.0f / 9.0f), 1e-4f);
    // The queries go from the left end to the right end in every pass.
    for (int pass = 0; pass < 10; pass++)
        for (int k = 1; k < 8; k++)
            EXPECT_LT(queries[pass * 8 + k].x, queries[pass * 8 + k - 1].x) << "pass " << pass;
    // The last pass asks about the points where the update leaves them.
    for (int i = 1; i < 9; i++) EXPECT_EQ(queries[72 + i - 1].x, c.points[i].x) << i;
}

TEST_F(PitQueryTest, AChainHangingIntoAPitAsksAtMost80TimesPerUpdate)
{
    // Heads drawn together and a pit everywhere: the chain drops and swings.
    Crawler c;
    pt::SetKeysDown({KEY_D, KEY_LEFT});
    size_t most = 0;
    float lowest = 1.0f;
    for (int n = 0; n < 240; n++) {
        queries.clear();
        c.Update(1.0f / 60.0f, 7.0f, field);
        EXPECT_LE(queries.size(), 80u) << "update " << n;
        most = std::max(most, queries.size());
        for (int i = 1; i < 9; i++) lowest = std::min(lowest, c.points[i].y);
    }
    EXPECT_LT(lowest, -0.5f);
    EXPECT_GE(most, 60u);
}

TEST_F(PitQueryTest, PointsAtHalfTheGroundHeightAreNotAsked)
{
    // A chain lying still at exactly 0.5 with every link at its rest length,
    // and no gravity: nothing moves, and no point is below the ground line.
    auto layFlat = [](Crawler &c, float y) {
        c.gravity = 0.0f;
        c.leftHead.position.x = 2.25f;
        c.rightHead.position.x = -1.25f;
        c.points[0] = c.previousPoints[0] = c.leftHead.position;
        c.points[9] = c.previousPoints[9] = c.rightHead.position;
        for (int i = 1; i < 9; i++) c.points[i] = c.previousPoints[i] = {2.75f - 0.5f * i, y, 0.0f};
        c.points[1].x = c.previousPoints[1].x = 2.25f;
    };
    Crawler c;
    layFlat(c, 0.5f);
    overPit = false;
    c.Update(1.0f / 60.0f, 0.0f, field);
    EXPECT_TRUE(queries.empty());
    for (int i = 1; i < 9; i++) EXPECT_EQ(c.points[i].y, 0.5f) << i;

    // A hair lower, the inner points hanging at 0.5 below the heads are asked about.
    Crawler low;
    layFlat(low, 0.4999f);
    low.Update(1.0f / 60.0f, 0.0f, field);
    EXPECT_FALSE(queries.empty());
}

}  // namespace
