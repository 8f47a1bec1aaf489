// The layer's random generator: bounds, seeding, and the C library's sequence
// left to the game. Plain CPU work, no window needed.
#include "raylib.h"

#include "internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

// Exercises the random layer through its public calls: a seed is set, values are drawn with
// GetRandomValue, and the draws are compared with bounds or with another run. The generator's
// state outlives a single call, so each test that looks at drawn values seeds first and doesn't
// depend on which tests ran before it. The last test turns this round and watches std::rand()
// while layer calls run between its draws.
TEST(RandomValue, StaysWithinInclusiveBoundsAndReachesBoth)
{
    struct Case {
        int min, max, low, high;
    };
    const Case cases[] = {
        {-3, 3, -3, 3}, {5, 1, 1, 5},   // reversed bounds are swapped
        {0, 1, 0, 1},   {7, 7, 7, 7}, {-10, -8, -10, -8},
    };
    SetRandomSeed(42);
    for (const Case &c : cases) {
        int seenLow = INT_MAX, seenHigh = INT_MIN;
        // The widest case has seven values, so 2000 draws make missing either end practically
        // impossible, and the fixed seed gives the same outcome on every run.
        for (int i = 0; i < 2000; i++) {
            const int v = GetRandomValue(c.min, c.max);
            ASSERT_GE(v, c.low) << c.min << ".." << c.max;
            ASSERT_LE(v, c.high) << c.min << ".." << c.max;
            seenLow = std::min(seenLow, v);
            seenHigh = std::max(seenHigh, v);
        }
        EXPECT_EQ(seenLow, c.low) << c.min << ".." << c.max;
        EXPECT_EQ(seenHigh, c.high) << c.min << ".." << c.max;
    }
}

TEST(RandomValue, FullIntRangeDoesNotOverflow)
{
    // INT_MIN to INT_MAX spans 2^32 values, a count that fits neither int nor a 32-bit unsigned.
    // Seeing both signs within 64 draws shows the range hasn't collapsed to one side.
    SetRandomSeed(3);
    bool negative = false, positive = false;
    for (int i = 0; i < 64; i++) {
        const int v = GetRandomValue(INT_MIN, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative);
    EXPECT_TRUE(positive);
}

TEST(RandomValue, SeedFixesTheSequence)
{
    auto draw = [](unsigned int seed) {
        SetRandomSeed(seed);
        std::vector<int> values;
        for (int i = 0; i < 32; i++) values.push_back(GetRandomValue(0, 1000000));
        return values;
    };
    EXPECT_EQ(draw(1234), draw(1234));
    EXPECT_NE(draw(1234), draw(1235));
    EXPECT_NE(draw(0), draw(1));
}

TEST(RandomValue, ClockSeedDiffersFromAFixedSeed)
{
    SetRandomSeed(99);
    const int fixed[4] = {GetRandomValue(0, INT_MAX), GetRandomValue(0, INT_MAX), GetRandomValue(0, INT_MAX),
                          GetRandomValue(0, INT_MAX)};
    rlp::SeedRandomFromClock();
    const int clocked[4] = {GetRandomValue(0, INT_MAX), GetRandomValue(0, INT_MAX), GetRandomValue(0, INT_MAX),
                            GetRandomValue(0, INT_MAX)};
    // memcmp gives 0 only if all four ints match, so one differing draw is enough to pass.
    EXPECT_NE(0, std::memcmp(fixed, clocked, sizeof fixed));
}

// The game's obstacle rows come from the C library's rand() alone, so nothing
// in the layer may draw from it or reseed it.
TEST(RandomValue, LayerLeavesTheCLibrarySequenceAlone)
{
    auto draw = [](bool useLayer) {
        std::srand(1);
        std::vector<int> values;
        for (int i = 0; i < 8; i++) {
            // Drawn before the layer calls, so whatever they disturb shows up from the next value
            // on; the first value is the same in both runs.
            values.push_back(std::rand());
            if (!useLayer) continue;
            SetRandomSeed(i);
            rlp::SeedRandomFromClock();
            GetRandomValue(0, 10);
            Image noise = GenImageWhiteNoise(16, 16, 0.5f);
            Image cells = GenImageCellular(16, 16, 4);
            Image plain = GenImageColor(4, 4, RED);
            ImageColorTint(&noise, BLUE);
            ImageDrawRectangle(&cells, 1, 1, 3, 3, GREEN);
            UnloadImageColors(LoadImageColors(plain));
            UnloadImage(noise);
            UnloadImage(cells);
            UnloadImage(plain);
            MeasureText("abc", 20);
            TextFormat("%i", i);
            CheckCollisionBoxes({{0, 0, 0}, {1, 1, 1}}, {{1, 1, 1}, {2, 2, 2}});
        }
        return values;
    };
    EXPECT_EQ(draw(false), draw(true));
}
