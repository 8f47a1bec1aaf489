// The obstacle factory: kinds, sizes, heights, and the random width and centre
// of walls and pits, checked against the rand() sequence replayed from a seed.
#include "obstacles/obstacle.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

struct Lane {
    const char *name;
    float minX, maxX, middle;
};
const Lane lanes[] = {{"left", 0.1f, 10.0f, 5.05f}, {"right", -10.0f, -0.1f, -5.05f}};

// The first seed from 1 up whose first two rand() numbers satisfy `accept`.
unsigned SeedWhere(const std::function<bool(int, int)> &accept)
{
    return test::SeedWhere([&] {
        const int r1 = std::rand();
        return accept(r1, std::rand());
    });
}

// How many rand() numbers MakeObstacle took from the sequence started at `seed`.
int DrawsTaken(unsigned seed, std::int32_t request, const Lane &lane)
{
    std::srand(seed);
    MakeObstacle(request, lane.minX, lane.maxX, 0.0f);
    const int next = std::rand();
    std::srand(seed);
    for (int k = 0; k < 4; k++)
        if (std::rand() == next) return k;
    return -1;
}

TEST(MakeObstacle, EachRequestGivesItsKindSizeAndHeight)
{
    struct Case {
        std::int32_t request;
        ObstacleKind kind;
        float height, depth, centreY, bottom, top;
        int draws;
    };
    const Case cases[] = {
        {0, ObstacleKind::Wall, 6.0f, 2.0f, 3.0f, 0.0f, 6.0f, 2},
        {1, ObstacleKind::LowBarrier, 1.5f, 2.0f, 0.75f, 0.0f, 1.5f, 0},
        {2, ObstacleKind::Pit, 0.1f, 4.0f, 0.0f, -0.05f, 0.05f, 2},
        {3, ObstacleKind::OverheadBar, 4.0f, 2.0f, 3.6f, 1.6f, 5.6f, 0},
    };
    for (const Case &c : cases) {
        for (const Lane &lane : lanes) {
            SCOPED_TRACE(std::string("request ") + std::to_string(c.request) + ", " + lane.name + " lane");
            std::srand(7);
            const Obstacle o = MakeObstacle(c.request, lane.minX, lane.maxX, 140.0f);
            EXPECT_EQ(o.kind, c.kind);
            EXPECT_FLOAT_EQ(o.size.y, c.height);
            EXPECT_FLOAT_EQ(o.size.z, c.depth);
            EXPECT_FLOAT_EQ(o.position.y, c.centreY);
            EXPECT_EQ(o.position.z, 140.0f);
            const BoundingBox b = o.GetBoundingBox();
            EXPECT_FLOAT_EQ(b.min.y, c.bottom);
            EXPECT_FLOAT_EQ(b.max.y, c.top);
            EXPECT_FLOAT_EQ(b.min.z, 140.0f - c.depth / 2);
            EXPECT_FLOAT_EQ(b.max.z, 140.0f + c.depth / 2);
            // Always inside its lane.
            EXPECT_GE(b.min.x, lane.minX - 1e-5f);
            EXPECT_LE(b.max.x, lane.maxX + 1e-5f);
            for (unsigned seed : {1u, 2u, 99u}) EXPECT_EQ(DrawsTaken(seed, c.request, lane), c.draws) << seed;
        }
    }
}

TEST(MakeObstacle, FullWidthKindsSpanTheLaneAboutItsMiddle)
{
    for (std::int32_t request : {1, 3}) {
        for (const Lane &lane : lanes) {
            const Obstacle o = MakeObstacle(request, lane.minX, lane.maxX, 50.0f);
            const BoundingBox b = o.GetBoundingBox();
            EXPECT_FLOAT_EQ(o.size.x, 9.9f) << request << " " << lane.name;
            EXPECT_FLOAT_EQ(o.position.x, lane.middle) << request << " " << lane.name;
            EXPECT_NEAR(b.min.x, lane.minX, 1e-5f) << request << " " << lane.name;
            EXPECT_NEAR(b.max.x, lane.maxX, 1e-5f) << request << " " << lane.name;
        }
    }
}

TEST(MakeObstacle, WidthComesFromTheFirstDrawInTenthSteps)
{
    for (std::int32_t request : {0, 2}) {
        for (const Lane &lane : lanes) {
            for (unsigned seed = 1; seed <= 300; seed++) {
                std::srand(seed);
                const int r1 = std::rand();
                std::srand(seed);
                const Obstacle o = MakeObstacle(request, lane.minX, lane.maxX, 0.0f);
                EXPECT_NEAR(o.size.x, 3.0f + 0.1f * (r1 % 30), 1e-5f) << request << " " << lane.name << " " << seed;
            }
        }
    }
}

// The number of centres a width allows is decided in single precision:
// (hi - lo) x 10 falls just short of a whole number for some widths, and then
// the last step stops 0.1 short of the far bound. Both lanes count alike from
// their own lower bound, so where the steps reach the far bound the right
// lane's centres mirror the left's.
TEST(MakeObstacle, CentreTakesTheWidthsCountOfPositionsInEitherLane)
{
    struct Case {
        float width;
        int count;
        float leftLo, leftLast, rightLo, rightLast;
    };
    const Case cases[] = {
        {3.0f, 70, 1.6f, 8.5f, -8.5f, -1.6f},     {3.6f, 63, 1.9f, 8.1f, -8.2f, -2.0f},
        {3.7f, 63, 1.95f, 8.15f, -8.15f, -1.95f}, {5.1f, 48, 2.65f, 7.35f, -7.45f, -2.75f},
        {5.6f, 43, 2.9f, 7.1f, -7.2f, -3.0f},     {5.9f, 41, 3.05f, 7.05f, -7.05f, -3.05f},
    };
    for (const Case &c : cases) {
        const int widthDraw = static_cast<int>(std::lround((c.width - 3.0f) * 10.0f));
        for (const Lane &lane : lanes) {
            const bool left = lane.minX > 0;
            const float lo = left ? c.leftLo : c.rightLo;
            const float last = left ? c.leftLast : c.rightLast;
            SCOPED_TRACE(std::to_string(c.width) + " wide, " + lane.name + " lane");

            const unsigned first = SeedWhere([&](int r1, int r2) { return r1 % 30 == widthDraw && r2 % c.count == 0; });
            std::srand(first);
            Obstacle o = MakeObstacle(0, lane.minX, lane.maxX, 0.0f);
            EXPECT_NEAR(o.size.x, c.width, 1e-5f);
            EXPECT_NEAR(o.position.x, lo, 1e-4f);

            const unsigned end =
                SeedWhere([&](int r1, int r2) { return r1 % 30 == widthDraw && r2 % c.count == c.count - 1; });
            std::srand(end);
            o = MakeObstacle(2, lane.minX, lane.maxX, 0.0f);
            EXPECT_NEAR(o.position.x, last, 1e-4f);
            const BoundingBox b = o.GetBoundingBox();
            EXPECT_GE(b.min.x, lane.minX - 1e-4f);
            EXPECT_LE(b.max.x, lane.maxX + 1e-4f);

            // Every draw of this width lands on step r2 % count from the lowest centre.
            int seen = 0;
            for (unsigned seed = 1; seed <= 20000; seed++) {
                std::srand(seed);
                const int r1 = std::rand();
                const int r2 = std::rand();
                if (r1 % 30 != widthDraw) continue;
                std::srand(seed);
                o = MakeObstacle(0, lane.minX, lane.maxX, 0.0f);
                EXPECT_NEAR(o.position.x, lo + 0.1f * (r2 % c.count), 1e-4f) << seed;
                seen++;
            }
            EXPECT_GT(seen, 100);
        }
    }
}

TEST(MakeObstacle, TooNarrowALaneKeepsItsWidthAndMiddleAndDrawsOnce)
{
    // Not a lane of the game, but the rule holds: a lane narrower than every
    // candidate width caps the width, leaves no room to move, and so takes no
    // second number.
    const Lane narrow{"narrow", 1.0f, 3.5f, 2.25f};
    for (unsigned seed : {1u, 5u, 77u}) {
        std::srand(seed);
        const Obstacle o = MakeObstacle(0, narrow.minX, narrow.maxX, 0.0f);
        EXPECT_FLOAT_EQ(o.size.x, 2.5f);
        EXPECT_FLOAT_EQ(o.position.x, 2.25f);
        EXPECT_EQ(DrawsTaken(seed, 2, narrow), 1);
    }
}

}   // namespace
