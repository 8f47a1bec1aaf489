// The obstacle field: its first rows, the exact order of its rand() draws
// (replayed from a seed), culling, spawning and the pit query.
#include "obstacles/obstacle_field.h"

#include "obstacle_rows.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using test::EmptyField;
using test::SeedWhere;

void ExpectSame(const Obstacle &actual, const Obstacle &expected, int index)
{
    EXPECT_EQ(actual.kind, expected.kind) << index;
    EXPECT_EQ(actual.position.x, expected.position.x) << index;
    EXPECT_EQ(actual.position.y, expected.position.y) << index;
    EXPECT_EQ(actual.position.z, expected.position.z) << index;
    EXPECT_EQ(actual.size.x, expected.size.x) << index;
    EXPECT_EQ(actual.size.y, expected.size.y) << index;
    EXPECT_EQ(actual.size.z, expected.size.z) << index;
}

TEST(ObstacleField, NewFieldLaysFiveRowsThirtyApart)
{
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        std::srand(seed);
        const ObstacleField field;
        EXPECT_EQ(field.nextSpawnZ, 170.0f);
        // Each row starts with its left-lane obstacle or its centre pit at the row's z.
        std::vector<float> rowZ;
        for (size_t i = 0; i < field.obstacles.size(); i++) {
            const Obstacle &o = field.obstacles[i];
            if (o.kind == ObstacleKind::CenterPit || o.position.x > 0) {
                rowZ.push_back(o.position.z);
            } else {
                ASSERT_GT(i, 0u);
                const float rowStart = field.obstacles[i - 1].position.z;
                EXPECT_GE(o.position.z, rowStart - 5.0f);
                EXPECT_LE(o.position.z, rowStart + 4.0f);
            }
        }
        EXPECT_EQ(rowZ, (std::vector<float>{20, 50, 80, 110, 140})) << seed;
    }
}

// A row takes its draws in a fixed order: row type, left request, right request,
// the left obstacle's own draws, the right offset, the right obstacle's own
// draws. Each case picks the first seed whose draws make the row beside it,
// worked out by hand: a barrier or a bar fills its lane (centre 5.05, width 9.9)
// and draws nothing; a wall draws its width (3 + a tenth of draw % 30) and then
// its centre. `pick` sees the seed's first eight draws.
struct RowCase {
    const char *name;
    std::function<bool(const int *draw)> pick;
    int drawsTaken;
    Obstacle left, right;   // a wall's centre is only checked to keep it in its lane
};

void PrintTo(const RowCase &c, std::ostream *os) { *os << c.name; }

class ObstacleRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(ObstacleRow, TakesItsDrawsInOrder)
{
    const RowCase &c = GetParam();
    const unsigned seed = SeedWhere([&] {
        int draw[8];
        for (int &d : draw) d = std::rand();
        return c.pick(draw);
    });
    std::srand(seed);
    for (int k = 0; k < c.drawsTaken; k++) std::rand();
    const int next = std::rand();

    EmptyField field;
    std::srand(seed);
    field.SpawnRow(200.0f);
    EXPECT_EQ(std::rand(), next) << "the row took another number of draws";
    ASSERT_EQ(field.obstacles.size(), 2u);
    const Obstacle *actual[] = {&field.obstacles[0], &field.obstacles[1]};
    const Obstacle *expected[] = {&c.left, &c.right};
    const float laneMin[] = {0.1f, -10.0f}, laneMax[] = {10.0f, -0.1f};
    for (int side = 0; side < 2; side++) {
        SCOPED_TRACE(side ? "right" : "left");
        const Obstacle &a = *actual[side], &e = *expected[side];
        EXPECT_EQ(a.kind, e.kind);
        EXPECT_FLOAT_EQ(a.position.y, e.position.y);
        EXPECT_FLOAT_EQ(a.position.z, e.position.z);
        EXPECT_FLOAT_EQ(a.size.x, e.size.x);
        EXPECT_FLOAT_EQ(a.size.y, e.size.y);
        EXPECT_FLOAT_EQ(a.size.z, e.size.z);
        if (e.kind == ObstacleKind::Wall) {
            EXPECT_GE(a.position.x - a.size.x / 2, laneMin[side] - 1e-4f);
            EXPECT_LE(a.position.x + a.size.x / 2, laneMax[side] + 1e-4f);
        } else {
            EXPECT_FLOAT_EQ(a.position.x, e.position.x);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    ObstacleField, ObstacleRow,
    ::testing::Values(RowCase{"BarrierLeftBarRightOffsetMinusFive",
                              [](const int *d) {
                                  return d[0] % 100 == 25 && d[1] % 4 == 1 && d[2] % 4 == 3 && d[3] % 10 == 0;
                              },
                              4,
                              {ObstacleKind::LowBarrier, {5.05f, 0.75f, 200}, {9.9f, 1.5f, 2}},
                              {ObstacleKind::OverheadBar, {-5.05f, 3.6f, 195}, {9.9f, 4, 2}}},
                      // The left wall's two draws come before the offset: the offset is the
                      // sixth draw, and neither of the wall's (width 5) would give the same one.
                      RowCase{"WallLeftThenOffsetPlusFour",
                              [](const int *d) {
                                  return d[0] % 100 > 24 && d[1] % 4 == 0 && d[2] % 4 == 1 && d[3] % 30 == 20 &&
                                         d[5] % 10 == 9 && d[4] % 10 != 9;
                              },
                              6,
                              {ObstacleKind::Wall, {0, 3, 200}, {5.0f, 6, 2}},
                              {ObstacleKind::LowBarrier, {-5.05f, 0.75f, 204}, {9.9f, 1.5f, 2}}},
                      // The right wall's draws come after the offset: its width (3) is the fifth draw's.
                      RowCase{"OffsetThenWallRight",
                              [](const int *d) {
                                  return d[0] % 100 > 24 && d[1] % 4 == 3 && d[2] % 4 == 0 && d[3] % 10 == 0 &&
                                         d[4] % 30 == 0 && d[3] % 30 != 0 && d[5] % 10 != 0;
                              },
                              6,
                              {ObstacleKind::OverheadBar, {5.05f, 3.6f, 200}, {9.9f, 4, 2}},
                              {ObstacleKind::Wall, {0, 3, 195}, {3.0f, 6, 2}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ObstacleField, RowTypeSplitsBetweenRemainders24And25)
{
    struct Case {
        int remainder;
        bool lane;
    };
    for (const Case c : {Case{24, false}, Case{25, true}, Case{0, false}, Case{99, true}}) {
        const unsigned seed = SeedWhere([&] { return std::rand() % 100 == c.remainder; });
        EmptyField field;
        std::srand(seed);
        field.SpawnRow(200.0f);
        if (c.lane) {
            ASSERT_EQ(field.obstacles.size(), 2u) << c.remainder;
            EXPECT_EQ(field.obstacles[0].position.z, 200.0f);
            EXPECT_GT(field.obstacles[0].position.x, 0.0f);
            EXPECT_LT(field.obstacles[1].position.x, 0.0f);
        } else {
            ASSERT_EQ(field.obstacles.size(), 1u) << c.remainder;
            ExpectSame(field.obstacles[0], {ObstacleKind::CenterPit, {0, 0, 200}, {7.0f, 0.1f, 8.0f}}, 0);
            // A centre pit row takes no number beyond the first.
            const int next = std::rand();
            std::srand(seed);
            std::rand();
            EXPECT_EQ(std::rand(), next);
        }
    }
}

TEST(ObstacleField, RightOffsetRunsFromMinusFiveToPlusFour)
{
    // Lane rows whose left request draws nothing (barrier or bar), so the
    // fourth number is the offset.
    for (int remainder : {0, 9, 5}) {
        const unsigned seed = SeedWhere([&] {
            if (std::rand() % 100 <= 24) return false;
            const int left = std::rand() % 4;
            std::rand();
            return (left == 1 || left == 3) && std::rand() % 10 == remainder;
        });
        EmptyField field;
        std::srand(seed);
        field.SpawnRow(80.0f);
        ASSERT_EQ(field.obstacles.size(), 2u);
        EXPECT_EQ(field.obstacles[0].position.z, 80.0f);
        EXPECT_EQ(field.obstacles[1].position.z, 80.0f + remainder - 5) << remainder;
    }
}

TEST(ObstacleField, CullKeepsWhatIsExactlyTwentyBehindAndTheOrder)
{
    EmptyField field;
    const float zs[] = {79.0f, 80.0f, 79.99f, 130.0f, 78.0f, 81.0f};
    for (float z : zs) field.obstacles.push_back({ObstacleKind::Wall, {5, 3, z}, {3, 6, 2}});
    field.Update(100.0f);
    ASSERT_EQ(field.obstacles.size(), 3u);
    EXPECT_EQ(field.obstacles[0].position.z, 80.0f);
    EXPECT_EQ(field.obstacles[1].position.z, 130.0f);
    EXPECT_EQ(field.obstacles[2].position.z, 81.0f);
    EXPECT_EQ(field.nextSpawnZ, 1e9f);
}

TEST(ObstacleField, ARowsHalvesLeaveByTheirOwnZ)
{
    EmptyField field;
    field.obstacles.push_back({ObstacleKind::LowBarrier, {5.05f, 0.75f, 50}, {9.9f, 1.5f, 2}});
    field.obstacles.push_back({ObstacleKind::LowBarrier, {-5.05f, 0.75f, 54}, {9.9f, 1.5f, 2}});
    field.Update(72.0f);
    ASSERT_EQ(field.obstacles.size(), 1u);
    EXPECT_EQ(field.obstacles[0].position.z, 54.0f);
}

TEST(ObstacleField, SpawnsOnlyWhenTheNextRowIsStrictlyWithin150)
{
    std::srand(11);
    ObstacleField field;
    const size_t before = field.obstacles.size();
    field.Update(20.0f);
    EXPECT_EQ(field.obstacles.size(), before);
    EXPECT_EQ(field.nextSpawnZ, 170.0f);

    field.Update(20.001f);
    EXPECT_GT(field.obstacles.size(), before);
    EXPECT_EQ(field.nextSpawnZ, 200.0f);
    EXPECT_EQ(field.obstacles[before].position.z, 170.0f);

    field.Update(49.0f);
    EXPECT_EQ(field.nextSpawnZ, 200.0f);
}

TEST(ObstacleField, ALeapAddsOneRowPerCall)
{
    std::srand(12);
    ObstacleField field;
    float expectedNext = 170.0f;
    int calls = 0;
    while (500.0f + 150.0f > expectedNext) {
        field.Update(500.0f);
        calls++;
        // The row just added ends the list, at the old spawn z (a right half within -5..+4).
        ASSERT_FALSE(field.obstacles.empty());
        const Obstacle &newest = field.obstacles.back();
        EXPECT_GE(newest.position.z, expectedNext - 5.0f);
        EXPECT_LE(newest.position.z, expectedNext + 4.0f);
        expectedNext += 30.0f;
        EXPECT_EQ(field.nextSpawnZ, expectedNext);
    }
    EXPECT_EQ(calls, 16);
    EXPECT_EQ(field.nextSpawnZ, 650.0f);
    field.Update(500.0f);
    EXPECT_EQ(field.nextSpawnZ, 650.0f);
}

TEST(ObstacleField, ARunKeepsAtMostTwelveRecordsAndAllocatesNothing)
{
    std::srand(13);
    ObstacleField field;
    const std::size_t before = test::AllocationCount();
    float distance = 0, speed = 15;
    size_t most = 0;
    for (int pass = 0; pass < 60 * 300; pass++) {
        const float dt = 1.0f / 60.0f;
        distance += speed * dt;
        speed += 0.5f * dt;
        field.Update(distance);
        most = std::max(most, field.obstacles.size());
        for (const Obstacle &o : field.obstacles) ASSERT_GE(o.position.z, distance - 20.0f);
    }
    EXPECT_EQ(test::AllocationCount(), before);
    EXPECT_LE(most, 12u);
    EXPECT_GE(most, 10u);
}

TEST(ObstacleField, IsOverPitCoversTheFootprintBoundsIncluded)
{
    EmptyField field;
    // A pit spanning x 3 to 7 and z 98 to 102; a centre pit at z 196 to 204.
    field.obstacles.push_back({ObstacleKind::Pit, {5, 0, 100}, {4, 0.1f, 4}});
    field.obstacles.push_back({ObstacleKind::CenterPit, {0, 0, 200}, {7, 0.1f, 8}});
    // Other kinds covering other places.
    field.obstacles.push_back({ObstacleKind::Wall, {-5, 3, 100}, {4, 6, 2}});
    field.obstacles.push_back({ObstacleKind::LowBarrier, {5.05f, 0.75f, 300}, {9.9f, 1.5f, 2}});
    field.obstacles.push_back({ObstacleKind::OverheadBar, {-5.05f, 3.6f, 300}, {9.9f, 4, 2}});

    struct Case {
        const char *name;
        float x, z;
        bool over;
    };
    const Case cases[] = {
        {"pit centre", 5, 100, true},
        {"pit far x edge", 7, 100, true},
        {"pit near x edge", 3, 100, true},
        {"pit corner", 3, 98, true},
        {"pit opposite corner", 7, 102, true},
        {"beyond the x edge", 7.001f, 100, false},
        {"beyond the z edge", 5, 102.001f, false},
        {"before the z edge", 5, 97.999f, false},
        {"centre pit edge", -3.5f, 204, true},
        {"centre pit middle", 0, 200, true},
        {"beside the centre pit", 3.51f, 200, false},
        {"under a wall", -5, 100, false},
        {"under a low barrier", 5, 300, false},
        {"under an overhead bar", -5, 300, false},
        {"open track", 0, 150, false},
    };
    for (const Case &c : cases) EXPECT_EQ(field.IsOverPit(c.x, c.z), c.over) << c.name;

    // A wall first in the list does not hide a pit behind it.
    EmptyField stacked;
    stacked.obstacles.push_back({ObstacleKind::Wall, {5, 3, 100}, {4, 6, 2}});
    stacked.obstacles.push_back({ObstacleKind::Pit, {5, 0, 100}, {4, 0.1f, 4}});
    EXPECT_TRUE(stacked.IsOverPit(5, 100));

    const EmptyField empty;
    EXPECT_FALSE(empty.IsOverPit(0, 0));
    EXPECT_FALSE(empty.IsOverPit(5, 100));
}

}   // namespace
