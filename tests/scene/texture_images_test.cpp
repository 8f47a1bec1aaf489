// The texture recipes checked pixel by pixel at image level, with the layer's
// generator seeded so the random patterns can be drawn again beside them.
#include "scene/texture_images.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using test::Picture;

// Checks five generated images against redrawn patterns, fixed coordinates and known colours. For
// ground, concrete and pit, a test seeds the generator, makes the image, seeds it again and draws
// the raw noise or cells, so pixels at the same place come from the same random draw. Brick and
// stripe are compared at chosen coordinates instead. PitColor is first checked alone, then serves
// as the reference for the whole pit image.
constexpr int size = 256;
constexpr unsigned int seed = 20240611;

// Gives every recipe one call signature, since the stripe maker takes no size. The name ends up in
// the test's name, so it must be unique and made of letters, digits or underscores.
struct Maker {
    std::string name;
    std::function<Image()> make;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Maker's namespace;
// without it a failure prints raw bytes.
void PrintTo(const Maker &maker, std::ostream *os) { *os << maker.name; }

class EveryImage : public testing::TestWithParam<Maker> {};

TEST_P(EveryImage, IsSquareRgba8WithOneLevelAndOpaque)
{
    SetRandomSeed(seed);
    const Image image = GetParam().make();
    ASSERT_NE(image.data, nullptr);
    EXPECT_EQ(image.width, size);
    EXPECT_EQ(image.height, size);
    EXPECT_EQ(image.mipmaps, 1);
    EXPECT_EQ(image.format, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    const Picture p = test::TakePicture(image);
    int translucent = 0;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) translucent += p.At(x, y).a != 255;
    EXPECT_EQ(translucent, 0);
}

INSTANTIATE_TEST_SUITE_P(Recipes, EveryImage,
                         testing::Values(Maker{"Ground", [] { return MakeGroundImage(size); }},
                                         Maker{"Brick", [] { return MakeBrickImage(size); }},
                                         Maker{"Concrete", [] { return MakeConcreteImage(size); }},
                                         Maker{"Pit", [] { return MakePitImage(size); }},
                                         Maker{"Stripe", [] { return MakeStripeImage(); }}),
                         [](const testing::TestParamInfo<Maker> &info) { return info.param.name; });

// The recipe must draw its noise as the first use of the generator after seeding, or the noise
// remade here would not line up with it.
TEST(GroundImage, HasTwoShadesDarkenedInEveryOtherBandOf32Rows)
{
    SetRandomSeed(seed);
    const Picture ground = test::TakePicture(MakeGroundImage(size));
    SetRandomSeed(seed);
    const Picture noise = test::TakePicture(GenImageWhiteNoise(size, size, 0.3f));

    const Color speck{2, 128, 18, 255}, grass{2, 118, 18, 255};
    const Color bandSpeck{2, 115, 18, 255}, bandGrass{2, 106, 18, 255};
    int specks = 0;
    for (int y = 0; y < size; y++) {
        // Rows 0 to 31 give band 0 and stay plain, rows 32 to 63 give band 1 and are darkened.
        // Darkening lowers green alone, 128 to 115 and 118 to 106.
        const bool banded = (y / 32) % 2 == 1;
        for (int x = 0; x < size; x++) {
            const bool white = noise.At(x, y).r == 255;
            specks += white;
            const Color expected = white ? (banded ? bandSpeck : speck) : (banded ? bandGrass : grass);
            ASSERT_EQ(ground.At(x, y), expected) << "pixel " << x << ", " << y;
        }
    }
    // Both shades really occur, so every branch above was compared.
    EXPECT_GT(specks, size * size / 5);
    EXPECT_LT(specks, size * size * 2 / 5);
}

TEST(BrickImage, ListedPixelsAreMortarBrickOrBase)
{
    const Picture brick = test::TakePicture(MakeBrickImage(size));
    const Color mortar{60, 40, 20, 255}, base{139, 69, 19, 255};
    const Color palette0{178, 34, 34, 255}, palette1{165, 42, 42, 255};
    const Color palette2{160, 50, 30, 255}, palette3{190, 60, 40, 255};
    struct Case {
        int x, y;
        Color expected;
        const char *why;
    };
    // Bricks repeat every 32 columns and 64 rows, with odd courses shifted right by 16. In course
    // 1, x 10 is therefore in column -1, and x 250 is in column 7, whose joint is at 16 + 7 * 32 =
    // 240. The listed brick colours fit palette index 3 * (course + column) mod 4: course 3,
    // column 0 gives 9 mod 4 = 1.
    const Case cases[] = {
        {0, 0, mortar, "top joint of course 0"},
        {0, 10, mortar, "vertical joint at the left edge"},
        {32, 10, mortar, "joint between columns 0 and 1 of course 0"},
        {10, 64, mortar, "top joint of course 1"},
        {16, 70, mortar, "shifted joint of course 1"},
        {10, 10, palette0, "course 0, column 0"},
        {40, 10, palette3, "course 0, column 1"},
        {63, 10, base, "gap before the joint at 64"},
        {10, 63, base, "row above the next course's joint"},
        {47, 70, base, "gap before course 1's joint at 48"},
        {10, 255, base, "last row of the image"},
        {10, 70, palette0, "partial brick of course 1, column -1"},
        {40, 70, palette3, "course 1, column 0"},
        {250, 70, palette0, "partial brick of course 1, column 7 past the right edge"},
        {20, 140, palette2, "course 2, column 0"},
        {10, 200, palette2, "course 3, column -1"},
        {30, 200, palette1, "course 3, column 0"},
        {255, 10, base, "gap column at the right edge"},
    };
    for (const Case &c : cases) EXPECT_EQ(brick.At(c.x, c.y), c.expected) << c.x << ", " << c.y << ": " << c.why;
}

// Measures a single brick. Across, mortar at 64, thirty brick pixels and base at 95 fill the pitch
// of 32; down, 1 + 62 + 1 makes 64.
TEST(BrickImage, EveryBrickIs30By62)
{
    const Picture brick = test::TakePicture(MakeBrickImage(size));
    const Color base{139, 69, 19, 255};
    // Course 0, column 2 spans x 65..94 and y 1..62, framed by base colour and mortar.
    for (int y = 1; y <= 62; y++)
        for (int x = 65; x <= 94; x++) ASSERT_EQ(brick.At(x, y), (Color{160, 50, 30, 255})) << x << ", " << y;
    for (int y = 1; y <= 62; y++) EXPECT_EQ(brick.At(95, y), base) << y;
    for (int x = 65; x <= 94; x++) EXPECT_EQ(brick.At(x, 63), base) << x;
}

// The joint's red of 90 lies below the slabs' lowest red of 98, so an exact match cannot mistake
// slab for joint.
bool IsJoint(Color c) { return c == Color{90, 85, 80, 255}; }

TEST(ConcreteImage, JointsAreTwoPixelsWideEvery64)
{
    SetRandomSeed(seed);
    const Picture concrete = test::TakePicture(MakeConcreteImage(size));
    for (int line : {0, 1, 64, 65, 128, 129, 192, 193}) {
        for (int i = 0; i < size; i++) {
            EXPECT_TRUE(IsJoint(concrete.At(i, line))) << "row " << line << " at " << i;
            EXPECT_TRUE(IsJoint(concrete.At(line, i))) << "column " << line << " at " << i;
        }
    }
    // No joint closes the last row or column: the pattern tiles with the joints at 0 and 1.
    for (int i = 0; i < size; i++) {
        if (i % 64 < 2) continue;
        EXPECT_FALSE(IsJoint(concrete.At(i, 255))) << i;
        EXPECT_FALSE(IsJoint(concrete.At(255, i))) << i;
    }
}

// The cells are redrawn with the same seed and a cell size of 256 / 8 = 32. Grey 0 marks a cell's
// point and must give the darkest shade, grey 255 the brightest, and the rest must stay between
// them.
TEST(ConcreteImage, SlabsFollowTheCellsFromTheirPointsToTheBrightest)
{
    SetRandomSeed(seed);
    const Picture concrete = test::TakePicture(MakeConcreteImage(size));
    SetRandomSeed(seed);
    const Picture cells = test::TakePicture(GenImageCellular(size, size, size / 8));

    auto onJoint = [](int i) { return i % 64 < 2; };
    int points = 0;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            if (onJoint(x) || onJoint(y)) continue;
            const Color c = concrete.At(x, y);
            const int grey = cells.At(x, y).r;
            ASSERT_EQ(c.r, c.g) << x << ", " << y;
            ASSERT_GE(c.r, 98) << x << ", " << y;
            ASSERT_LE(c.r, 124) << x << ", " << y;
            ASSERT_GE(c.b, 88) << x << ", " << y;
            ASSERT_LE(c.b, 111) << x << ", " << y;
            if (grey == 0) {
                EXPECT_EQ(c, (Color{98, 98, 88, 255})) << x << ", " << y;
                points++;
            }
            if (grey == 255) {
                EXPECT_EQ(c, (Color{124, 124, 111, 255})) << x << ", " << y;
            }
        }
    }
    // Without this, the check of the darkest shade could pass by never having run.
    EXPECT_GT(points, 0);
}

TEST(ConcreteImage, BrighterCellsNeverMakeDarkerConcrete)
{
    SetRandomSeed(seed);
    const Picture concrete = test::TakePicture(MakeConcreteImage(size));
    SetRandomSeed(seed);
    const Picture cells = test::TakePicture(GenImageCellular(size, size, size / 8));

    // The slab shade is a function of the grey alone, never falling as it rises.
    std::vector<int> red(256, -1), blue(256, -1);
    for (int y = 2; y < 64; y++) {
        for (int x = 2; x < 64; x++) {
            const int grey = cells.At(x, y).r;
            const Color c = concrete.At(x, y);
            // -1 marks a grey not met yet. When a grey turns up again its shade must repeat
            // exactly, which shows that position within the slab has no influence.
            if (red[grey] >= 0) {
                ASSERT_EQ(red[grey], c.r) << "grey " << grey;
                ASSERT_EQ(blue[grey], c.b) << "grey " << grey;
            }
            red[grey] = c.r;
            blue[grey] = c.b;
        }
    }
    int lastRed = 0, lastBlue = 0, seen = 0;
    for (int grey = 0; grey < 256; grey++) {
        if (red[grey] < 0) continue;
        EXPECT_GE(red[grey], lastRed) << "grey " << grey;
        EXPECT_GE(blue[grey], lastBlue) << "grey " << grey;
        lastRed = red[grey];
        lastBlue = blue[grey];
        seen++;
    }
    EXPECT_GT(seen, 50);
}

TEST(PitColor, RampRunsFromBlackThroughRedAndOrangeToYellow)
{
    struct Case {
        int grey;
        Color expected;
    };
    // The pairs 76 and 77, 178 and 179 straddle the bends of the ramp. Red climbs alone to 60,
    // then to 255 while green starts; from 179 on, green and blue climb to 200 and 30.
    const Case cases[] = {
        {0, {0, 0, 0, 255}},      {1, {0, 0, 0, 255}},        {2, {1, 0, 0, 255}},        {76, {59, 0, 0, 255}},
        {77, {60, 0, 0, 255}},    {79, {64, 0, 0, 255}},      {128, {158, 20, 0, 255}},   {178, {254, 39, 0, 255}},
        {179, {255, 41, 0, 255}}, {217, {255, 120, 15, 255}}, {254, {255, 197, 29, 255}}, {255, {255, 200, 30, 255}},
    };
    for (const Case &c : cases) EXPECT_EQ(PitColor(static_cast<unsigned char>(c.grey)), c.expected) << c.grey;
}

TEST(PitColor, RampIsContinuousAndNeverFalls)
{
    Color last = PitColor(0);
    for (int grey = 1; grey < 256; grey++) {
        const Color c = PitColor(static_cast<unsigned char>(grey));
        EXPECT_EQ(c.a, 255) << grey;
        EXPECT_GE(c.r, last.r) << grey;
        EXPECT_GE(c.g, last.g) << grey;
        EXPECT_GE(c.b, last.b) << grey;
        // One grey step moves a channel by a few levels at most: no seams between the segments.
        EXPECT_LE(c.r - last.r, 3) << grey;
        // Green is the steepest channel: from 41 at grey 179 to 200 at grey 255 is 159 levels in
        // 76 steps, about 2.1 each, so cutting to whole numbers can make one step 3.
        EXPECT_LE(c.g - last.g, 3) << grey;
        EXPECT_LE(c.b - last.b, 1) << grey;
        last = c;
    }
}

// The cell size, 256 / 6 cut to 42, must match the recipe's, or the two patterns would not share
// their points.
TEST(PitImage, EveryPixelIsTheRampOfItsCellGrey)
{
    SetRandomSeed(seed);
    const Picture pit = test::TakePicture(MakePitImage(size));
    SetRandomSeed(seed);
    const Picture cells = test::TakePicture(GenImageCellular(size, size, size / 6));
    int black = 0;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const Color expected = PitColor(cells.At(x, y).r);
            ASSERT_EQ(pit.At(x, y), expected) << x << ", " << y;
            black += expected == Color{0, 0, 0, 255};
        }
    }
    EXPECT_GT(black, 0);
}

TEST(StripeImage, DiagonalStripes32PixelsWideAlongARow)
{
    const Picture stripe = test::TakePicture(MakeStripeImage());
    const Color yellow{255, 200, 0, 255}, purple{100, 20, 140, 255};
    struct Case {
        int x, y;
        Color expected;
    };
    // The stripe follows from (x + y) / 32 in whole numbers, yellow when even and purple when odd.
    // For 200, 100 the sum 300 gives 9, purple; for 200, 87 the sum 287 gives 8, yellow.
    const Case cases[] = {
        {0, 0, yellow},  {31, 0, yellow}, {0, 64, yellow},    {32, 0, purple},   {0, 63, purple},
        {63, 0, purple}, {64, 0, yellow}, {255, 0, purple},   {0, 255, purple},  {255, 255, purple},
        {1, 31, purple}, {1, 30, yellow}, {200, 100, purple}, {200, 87, yellow},
    };
    for (const Case &c : cases) EXPECT_EQ(stripe.At(c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST(StripeImage, RunsFromTopRightToBottomLeft)
{
    const Picture stripe = test::TakePicture(MakeStripeImage());
    // One step right and one step up land on the same stripe everywhere.
    for (int y = 1; y < size; y++)
        for (int x = 0; x + 1 < size; x++) ASSERT_EQ(stripe.At(x + 1, y - 1), stripe.At(x, y)) << x << ", " << y;
}

TEST(Recipes, RandomPatternsComeFromTheLayersGenerator)
{
    // Copies the pixels out before unloading frees them. Reading the data as Color relies on the
    // four-byte RGBA format.
    auto grab = [](Image image) {
        std::vector<Color> out(static_cast<const Color *>(image.data),
                               static_cast<const Color *>(image.data) + image.width * image.height);
        UnloadImage(image);
        return out;
    };
    SetRandomSeed(seed);
    const auto ground = grab(MakeGroundImage(size));
    const auto pit = grab(MakePitImage(size));
    SetRandomSeed(seed);
    // The pit image starts from wherever the ground image left the generator, so both passes have
    // to make the ground first.
    EXPECT_TRUE(grab(MakeGroundImage(size)) == ground);
    EXPECT_TRUE(grab(MakePitImage(size)) == pit);
    SetRandomSeed(seed + 1);
    // A recipe that ignored the generator would pass the repeats above; a new seed has to change
    // the ground.
    EXPECT_FALSE(grab(MakeGroundImage(size)) == ground);
}

}   // namespace
